#pragma once
// What a project file holds about signing, beside the product and folder keys the manager writes:
//
//   [Signing]
//   On=1                               signing on ("1") or off ("0")
//   MediaExpiry=1                      offline media (file:) entries refuse an expired timestamp
//                                      ("1", also when the key is missing) or do not check it ("0")
//   [LocalFolders]
//   app_01.inf=/home/me/release/1.2    the folder holding that update's files on this computer
//
// A project saved before signing existed has no [Signing] section: it reads as off, so nothing
// changes for it unasked. The private key lies beside the project file (KeyFileOf).
#include <string>

namespace vellum::deploy {

bool ReadSigningOn(const std::string& projectFile);
// Throws VlError "Unable to write to <path>" when the file cannot be written.
void WriteSigningOn(const std::string& projectFile, bool on);

bool ReadMediaExpiry(const std::string& projectFile);
// Writes the line only once the check was turned off, so that the projects that keep it on stay as
// they were. Throws VlError "Unable to write to <path>" when the file cannot be written.
void WriteMediaExpiry(const std::string& projectFile, bool on);

// The local folder of the server information file named `serverFile`; empty when none is kept.
// Names are matched without regard to case, as every key of the project file.
std::string ReadLocalFolder(const std::string& projectFile, const std::string& serverFile);
// Throws VlError when the file cannot be written or the name cannot be a key of it (a name
// holding "=" or beginning with "[").
void WriteLocalFolder(const std::string& projectFile, const std::string& serverFile, const std::string& folder);

// The project's private key: the project file with its extension replaced by ".key"
// ("/work/app.dat" -> "/work/app.key").
std::string KeyFileOf(const std::string& projectFile);

}  // namespace vellum::deploy
