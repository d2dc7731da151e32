// Where the engine keeps its state in the settings store, for any host title.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EngineFixture.h"
#include "engine/EngineRegistry.h"
#include "platform/Settings.h"

namespace vellum::test {
namespace {

// Every title gets a key of its own that the store can keep, and a title without special
// characters keeps the key it has always had.
TEST(EngineRegistryKey, EveryTitleHasAKeyOfItsOwnThatTheStoreKeeps)
{
    struct Case {
        const char* title;
        const char* file;
        const char* key;
    };
    const Case cases[] = {
        {"Acme Editor", "update_01.inf", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme Editor\\Vellum\\update_01"},
        {"Editor [beta] - Doc", "update_01.inf", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Editor [beta%5D\\Vellum\\update_01"},
        {"Editor [beta%5D", "update_01.inf", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Editor [beta%255D\\Vellum\\update_01"},
        {"A/B\\C", "up]date.inf", "HKEY_LOCAL_MACHINE\\SOFTWARE\\A%2FB%5CC\\Vellum\\up%5Ddate"},
        {"A\\B", "update_01.inf", "HKEY_LOCAL_MACHINE\\SOFTWARE\\A%5CB\\Vellum\\update_01"},
        {"Tab\there\x7F", "update_01.inf", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tab%09here%7F\\Vellum\\update_01"},
    };
    std::set<std::string> keys;
    for (const Case& c : cases) {
        const std::string key = EngineRegistryKey(c.title, c.file);
        EXPECT_EQ(key, c.key) << c.title;
        keys.insert(key);
        std::string error;
        ASSERT_TRUE(platform::WriteSetting(key, "CheckedVersion", c.title, &error)) << c.title << ": " << error;
    }
    EXPECT_EQ(keys.size(), std::size(cases));
    for (const Case& c : cases)
        EXPECT_EQ(platform::ReadSetting(EngineRegistryKey(c.title, c.file), "CheckedVersion"), c.title);
}

// A component with a registry name keeps its state under that name and its URL file taken whole,
// so two products whose titles differ only after a "-" never share it; without one, the host
// title counts up to its "-".
TEST(EngineRegistryKey, ARegistryNameIsTakenWhole)
{
    EXPECT_EQ(EngineRegistryKeyOfName("Acme - Editor", "update_01.inf"),
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme - Editor\\Vellum\\update_01.inf");
    EXPECT_EQ(EngineRegistryKeyOfName("A/B", "u]1"), "HKEY_LOCAL_MACHINE\\SOFTWARE\\A%2FB\\Vellum\\u%5D1");
    // Entries without an extension, or differing only in it, keep their own state too.
    EXPECT_NE(EngineRegistryKeyOfName("A", "120"), EngineRegistryKeyOfName("A", "600"));
    EXPECT_NE(EngineRegistryKeyOfName("A", "u.inf"), EngineRegistryKeyOfName("A", "u.txt"));

    App();
    TtqVellum editor, viewer;
    editor.SetHostTitle("Acme - Editor");
    viewer.SetHostTitle("Acme - Viewer");
    EXPECT_EQ(EngineRegistryKeyOf(editor), EngineRegistryKeyOf(viewer)) << "the window title rule";
    editor.SetRegistryName("Acme - Editor");
    viewer.SetRegistryName("Acme - Viewer");
    EXPECT_NE(EngineRegistryKeyOf(editor), EngineRegistryKeyOf(viewer));

    // The state is written and read back under that key.
    for (TtqVellum* product : {&editor, &viewer}) {
        product->SetVersionNumber("1.00.00");
        product->SetVersionDate("2006-10-01 10:00:00");
    }
    WriteRegistryState(editor, nullptr, "2006-11-01 10:00:00", "1.01.00");
    ReadRegistryState(viewer);
    EXPECT_EQ(viewer.VersionNumber(), "1.00.00") << "the editor's update is not the viewer's";
    TtqVellum editorAgain;
    editorAgain.SetRegistryName("Acme - Editor");
    editorAgain.SetVersionNumber("1.00.00");
    editorAgain.SetVersionDate("2006-10-01 10:00:00");
    ReadRegistryState(editorAgain);
    EXPECT_EQ(editorAgain.VersionNumber(), "1.01.00");
}

}  // namespace
}  // namespace vellum::test
