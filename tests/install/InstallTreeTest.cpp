// `cmake --install` of the built tree into a scratch prefix: the programs, the desktop entry and
// the program icon where the freedesktop standards look for them, and nothing else.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "Commands.h"
#include "manager/resources/Glyphs.h"
#include "support/TempFolder.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

class InstallTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix_ = SandboxFolder() / "prefix";
        install_ = RunProgram(VELLUM_CMAKE, {"--install", VELLUM_BINARY_DIR, "--prefix",
                                             QString::fromStdString(prefix_.string())});
    }

    void SetUp() override
    {
        ASSERT_TRUE(install_.finished && install_.exitCode == 0) << install_.out << install_.err;
    }

    static QImage Icon(int size)
    {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path png = prefix_ / "share/icons/hicolor" / folder / "apps/vellum-manager.png";
        return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_ARGB32);
    }

    static inline fs::path prefix_;
    static inline ProgramRun install_;
};

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> ReadDesktopEntry(const fs::path& file)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && line[0] != '#' && line[0] != '[')
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

TEST_F(InstallTree, HoldsTheProgramsTheDesktopEntryAndTheIconsAndNothingElse)
{
    EXPECT_EQ(FilesBelow(prefix_), ExpectedFiles());
    for (const char* program : {"bin/vellum-manager", "bin/vlstream"}) {
        const fs::perms perms = fs::status(prefix_ / program).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
    }
}

TEST_F(InstallTree, DesktopEntryIsValidAndStartsTheInstalledManagerWithItsIcon)
{
    const fs::path entry = prefix_ / "share/applications/vellum-manager.desktop";
    const ProgramRun validate = RunProgram("desktop-file-validate", {QString::fromStdString(entry.string())});
    ASSERT_TRUE(validate.finished);
    EXPECT_EQ(validate.exitCode, 0);
    // Hints and warnings do not change the exit code; a clean entry has none.
    EXPECT_EQ(validate.out + validate.err, "");

    std::map<std::string, std::string> keys = ReadDesktopEntry(entry);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Terminal"], "false");
    // Started through the PATH and shown with the theme's icon, wherever the prefix is.
    EXPECT_TRUE(fs::exists(prefix_ / "bin" / keys["Exec"])) << keys["Exec"];
    EXPECT_TRUE(fs::exists(prefix_ / "share/icons/hicolor/scalable/apps" / (keys["Icon"] + ".svg")))
        << keys["Icon"];
}

TEST_F(InstallTree, IconsAreRenderedAtTheSizeOfTheirFolder)
{
    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon = Icon(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        // A transparent corner, the white arrow in the middle, the blue disc below the arrow.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(icon.pixel(size / 2, size / 2), qRgb(255, 255, 255));
        const QColor disc = icon.pixelColor(size / 2, size * 27 / 32);
        EXPECT_EQ(disc.alpha(), 255);
        EXPECT_GT(disc.blue(), disc.red() + 80);
    }
}

TEST_F(InstallTree, IconIsThePictureTheWindowShows)
{
    const QImage installed = Icon(32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage painted = manager::ProductIcon().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(installed.size(), painted.size());
    // Two renderers smooth the edges differently: the pictures agree pixel by pixel, up to that.
    long difference = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb a = installed.pixel(x, y);
            const QRgb b = painted.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
        }
    }
    const double perChannel = double(difference) / (32 * 32 * 4);
    EXPECT_LT(perChannel, 2.0);
}

}  // namespace
}  // namespace vellum::test
