// The updater trusts the installation information file, its journal and their folder only when
// no other user could have written them or swapped the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempFolder.h"
#include "updater/Journal.h"
#include "updater/OwnFiles.h"

namespace vellum::updater {

namespace fs = std::filesystem;

// Each case builds tmp/vellum-1/update.vli under a fresh folder, lets one lambda spoil a single
// part of it, and then asks CheckInstallationFiles whether it accepts the result.
TEST(OwnFiles, TheInstallationMustBeOursAlone)
{
    // Cases that give a file to uid 65534 need chown to another owner, which only root may do, so
    // they are skipped otherwise.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::function<void(const std::string& parent, const std::string& folder, const std::string& info)> spoil;
        const char* reason;  // empty: accepted
        bool needsRoot;
    } cases[] = {
        {"private", [](auto&, auto&, auto&) {}, "", false},
        {"a folder above written by everyone", [](auto& parent, auto&, auto&) { ::chmod(parent.c_str(), 0777); },
         "can be written by every user", false},
        {"a sticky folder above", [](auto& parent, auto&, auto&) { ::chmod(parent.c_str(), 01777); }, "", false},
        {"the folder written by its group", [](auto&, auto& folder, auto&) { ::chmod(folder.c_str(), 0770); },
         "can be written by its group", false},
        {"the folder a link", [](auto& parent, auto& folder, auto&) {
             // The folder is moved away and a directory link takes its name, so the same path
             // still resolves, but only through a link.
             fs::rename(folder, parent + "/elsewhere");
             fs::create_directory_symlink(parent + "/elsewhere", folder);
         }, "is a symbolic link", false},
        {"the information file written by everyone", [](auto&, auto&, auto& info) { ::chmod(info.c_str(), 0666); },
         "can be written by every user", false},
        {"the information file a link", [](auto&, auto& folder, auto& info) {
             // As above for the information file: the path now leads to real.vli through a
             // symbolic link.
             fs::rename(info, folder + "/real.vli");
             fs::create_symlink(folder + "/real.vli", info);
         }, "is a symbolic link", false},
        {"a journal written by its group", [](auto&, auto&, auto& info) {
             // The journal is written at JournalPath(info) so the check finds it beside the
             // information file; only its mode differs from a private file.
             test::WriteFile(JournalPath(info), "vellum replacement journal 2\n0\nend\n");
             ::chmod(JournalPath(info).c_str(), 0620);
         }, "can be written by its group", false},
        {"the folder another user's", [](auto&, auto& folder, auto&) { (void)::chown(folder.c_str(), 65534, 65534); },
         "belongs to user 65534", true},
        {"the information file another user's", [](auto&, auto&, auto& info) { (void)::chown(info.c_str(), 65534, 65534); },
         "belongs to user 65534", true},
        {"a journal of another user", [](auto&, auto&, auto& info) {
             test::WriteFile(JournalPath(info), "vellum replacement journal 2\n0\nend\n");
             (void)::chown(JournalPath(info).c_str(), 65534, 65534);
         }, "belongs to user 65534", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !root)
            continue;
        test::TempFolder top;
        const std::string parent = top.file("tmp"), folder = parent + "/vellum-1", info = folder + "/update.vli";
        // Everything starts private (folder 0700, file 0600), so the first case is the baseline
        // that must pass.
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        test::WriteFile(info, "2.0\r\n2026-12-15\r\n");
        ::chmod(info.c_str(), 0600);
        c.spoil(parent, folder, info);
        std::string error;
        const bool accepted = CheckInstallationFiles(info, error);
        // A case is accepted exactly when its reason is empty; a refused case must also name that
        // reason in the error. For example, a 0777 parent gives can be written by every user,
        // while 01777 passes because of the sticky bit.
        EXPECT_EQ(accepted, *c.reason == '\0') << c.what << ": " << error;
        if (!accepted) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        }
    }
}

}  // namespace vellum::updater
