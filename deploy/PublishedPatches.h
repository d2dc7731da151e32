#pragma once
// The patch list X.inf.patches of a signed release as the publisher has it, read the way a user's
// copy reads it: checked with the key that signed X.inf.sig before a line of it is parsed. For the
// deployment instructions, the deployment check and vlstream verify.
#include <optional>
#include <string>
#include <vector>

#include "sign/Keys.h"
#include "sign/PatchList.h"

namespace vellum::deploy {

// The list beside `serverFile`, checked against `key` (the key that signed the release) and
// X.inf's bytes; none when there is no such file. Throws VlError when it does not verify.
std::optional<sign::PatchList> ReadPatchList(const std::string& serverFile, const sign::PublicKey& key);

// The same, with the key taken from X.inf.sig as a user's copy takes it: its certificate checked
// against the root key in `rootKeyFile` (vl.pub), or the root itself for a release it signed.
std::optional<sign::PatchList> ReadPublishedPatchList(const std::string& serverFile, const std::string& rootKeyFile);

// The files the list names, as FileNames beside the update's files: each file's compressed file
// and patches, in the list's order.
std::vector<std::string> PatchListFiles(const sign::PatchList& list);

// Checks every file the list names in `folder` (size first, then SHA-256); the first that is
// missing or differs is thrown.
void CheckPatchFiles(const sign::PatchList& list, const std::string& folder);

}  // namespace vellum::deploy
