#pragma once
// What a project file holds about signing, beside the product and folder keys the manager writes:
//
//   [Signing]
//   On=1                               signing on ("1") or off ("0")
//   MediaExpiry=1                      offline media (file:) entries refuse an expired timestamp
//                                      ("1", also when the key is missing) or do not check it ("0")
//   KeptReleases=5                     earlier versions each signed update gets patches from
//                                      (0: none); set by hand, 5 when not set
//   [LocalFolders]
//   app_01.inf=/home/me/release/1.2    the folder holding that update's files on this computer
//   [Channels]
//   app_01.inf=beta                    the channel the entry's releases are published on; its
//                                      server file is then app_01-beta.inf (model/Channel.h)
//
// A project saved before signing existed has no [Signing] section: it reads as off, so nothing
// changes for it unasked.
//
// The keys lie beside the project file "app.dat":
//   app.key            the release key, which signs the updates (KeyFileOf)
//   app.key.cert       its certificate: the root key vouches for it (sign::CertificatePath)
//   app.root.key       the root key, made with the project's keys; it belongs offline
//   app.root.key.pub   the root's public key, shipped beside the product as vl.pub
//   releases/          the release history that patches are made from (deploy/ReleaseHistory.h)
// A project whose app.key has no certificate signs with app.key alone and ships its public key as
// vl.pub: the one key is a root that signs itself, as projects were before release keys.
#include <string>

#include "sign/Keys.h"

namespace vellum::deploy {

bool ReadSigningOn(const std::string& projectFile);
// Throws VlError "Unable to write to <path>" when the file cannot be written.
void WriteSigningOn(const std::string& projectFile, bool on);

bool ReadMediaExpiry(const std::string& projectFile);
// Writes the line only once the check was turned off, so that the projects that keep it on stay as
// they were. Throws VlError "Unable to write to <path>" when the file cannot be written.
void WriteMediaExpiry(const std::string& projectFile, bool on);

// [Signing] KeptReleases: from 0 to 100; kDefaultKeptReleases when not set. Throws VlError naming
// the line when it holds anything else.
int ReadKeptReleases(const std::string& projectFile);

// The local folder of the server information file named `serverFile`; empty when none is kept.
// Names are matched without regard to case, as every key of the project file.
std::string ReadLocalFolder(const std::string& projectFile, const std::string& serverFile);
// Throws VlError when the file cannot be written or the name cannot be a key of it (a name
// holding "=" or beginning with "[").
void WriteLocalFolder(const std::string& projectFile, const std::string& serverFile, const std::string& folder);

// The channel of the entry whose stable server information file is `serverFile`: "stable" when
// none is kept (as in every project saved before channels) or the kept one is not a channel name.
std::string ReadChannel(const std::string& projectFile, const std::string& serverFile);
// Writes a line only for a channel other than stable or over a line there is, so that projects
// that publish on stable alone stay as they were. Throws VlError for a name that is not a channel's
// (model/Channel.h) or when the file cannot be written.
void WriteChannel(const std::string& projectFile, const std::string& serverFile, const std::string& channel);

// The project's private key: the project file with its extension replaced by ".key"
// ("/work/app.dat" -> "/work/app.key").
std::string KeyFileOf(const std::string& projectFile);
// The project's root key: "/work/app.dat" -> "/work/app.root.key" (its public key: + ".pub").
std::string RootKeyFileOf(const std::string& projectFile);

struct ProjectKeys {
    sign::PrivateKey key;     // the release key (or the single key)
    std::string certificate;  // empty for a single key
    sign::PublicKey shipped;  // vl.pub: the root's public key (or the single key's)
};

// The project's keys as they lie beside it. A certificate is checked against the root's public
// key and must be in force today, so that nothing is signed that users' copies would refuse.
ProjectKeys LoadProjectKeys(const std::string& projectFile);

// Makes the keys of a project that has none: the root key and its public key, a release key and
// its certificate (serial 1, in force for two years). Refuses to replace any key file.
ProjectKeys CreateProjectKeys(const std::string& projectFile);

// What the publisher is told about the root key's file.
std::string RootKeyAdvice(const std::string& rootKey);

}  // namespace vellum::deploy
