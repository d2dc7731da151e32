// The main of every test program: runs the tests inside a private sandbox folder, so that no
// test writes into the source tree, the build tree or the user's home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "support/TempFolder.h"

namespace vellum::test {
namespace {

std::filesystem::path g_sandbox;

void Redirect(const char* variable, const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    ::setenv(variable, folder.c_str(), 1);
}

}  // namespace

const std::filesystem::path& SandboxFolder() { return g_sandbox; }

}  // namespace vellum::test

int main(int argc, char** argv)
{
    using namespace vellum::test;
    std::string templ = (std::filesystem::temp_directory_path() / "vellum-test-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        return 2;
    g_sandbox = templ;
    Redirect("HOME", g_sandbox / "home");
    Redirect("XDG_CONFIG_HOME", g_sandbox / "config");
    Redirect("XDG_DATA_HOME", g_sandbox / "data");
    Redirect("XDG_CACHE_HOME", g_sandbox / "cache");
    Redirect("XDG_RUNTIME_DIR", g_sandbox / "runtime");
    // A runtime folder is the user's alone; Qt warns about any other.
    std::filesystem::permissions(g_sandbox / "runtime", std::filesystem::perms::owner_all);
    Redirect("VELLUM_APP_DIR", g_sandbox / "app");
    Redirect("TMPDIR", g_sandbox / "tmp");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Transfers in tests go to the servers the tests start on 127.0.0.1, never through a proxy
    // the machine happens to configure.
    for (const char* proxy : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                              "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"})
        ::unsetenv(proxy);

    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();

    std::error_code ec;
    std::filesystem::remove_all(g_sandbox, ec);
    return rc;
}
