// Each agent folder's own temporary folder: one per folder, private, and chosen once (the vl.exe
// the updater starts again keeps it).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "TemporaryFolder.h"
#include "utils/Utils.h"
#include "support/ScopedEnv.h"

namespace vellum::agent {
namespace {

TEST(AgentTemporaryFolder, OnePerAgentFolderChosenOnce)
{
    const std::string shared = GetTempDir();
    ASSERT_FALSE(shared.empty());
    const std::string original = std::getenv("TMPDIR");
    const test::ScopedEnv restore("TMPDIR", original.c_str());

    UseOwnTemporaryFolder("/opt/editor/");
    const std::string editor = std::getenv("TMPDIR");
    EXPECT_EQ(editor.rfind(shared + "agent-", 0), 0u) << editor;
    struct stat st {};
    ASSERT_EQ(::stat(editor.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string work = GetTempDir();
    EXPECT_EQ(work.rfind(editor + "/", 0), 0u) << "the engine works below it: " << work;

    UseOwnTemporaryFolder("/opt/editor/");  // started again by the updater
    EXPECT_EQ(std::getenv("TMPDIR"), editor);
    EXPECT_EQ(GetTempDir(), work);

    ::setenv("TMPDIR", original.c_str(), 1);
    UseOwnTemporaryFolder("/opt/viewer/");
    EXPECT_NE(std::getenv("TMPDIR"), editor);
}

}  // namespace
}  // namespace vellum::agent
