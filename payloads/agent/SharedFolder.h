#pragma once
// A product folder that other users can write to. Whoever can write there can replace vl.exe,
// change vl.inf (the update address, the run mode) or delete vl.pub so that unsigned updates are
// taken, and can plant a link that carries an update's files into the running user's home. So,
// as a secure shell server does with its keys, no update is looked for in such a folder.
#include <string>

namespace vellum::agent {

// Why a user other than the running one and root could change what decides this product's
// updates: the agent's folder (written by others, or renamed: a folder above it written by
// others without the sticky bit, or one of theirs), or vl.exe, vl.inf, vl.pub or vl.channel
// there (a file of another user, or one that others may write; a link counts with what it leads
// to). Empty when no one else can.
std::string WhyOthersCanChangeProduct(const std::string& folder);

// The text that tells the user why no update is looked for: `why` and what to do about it.
std::string SharedFolderText(const std::string& why);

}  // namespace vellum::agent
