// The Debian package cpack makes of the built tree, unpacked into a scratch root with dpkg -x as
// dpkg would install it: its files, its dependencies, and its programs running from there.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "Commands.h"
#include "support/TempFolder.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

class DebianPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const fs::path output = SandboxFolder() / "package";
        root_ = SandboxFolder() / "root";
        // CPack stages the install below its output folder; CMake's install script rewrites only
        // install_manifest.txt in the build tree, as every install does.
        const ProgramRun cpack = RunProgram(
            VELLUM_CPACK, {"-G", "DEB", "--config", VELLUM_BINARY_DIR "/CPackConfig.cmake", "-B", Q(output)});
        if (!cpack.finished || cpack.exitCode != 0) {
            failure_ = "cpack failed: " + cpack.out + cpack.err;
            return;
        }
        for (const auto& entry : fs::directory_iterator(output)) {
            if (entry.path().extension() == ".deb")
                package_ = entry.path();
        }
        if (package_.empty()) {
            failure_ = "cpack made no .deb file: " + cpack.out;
            return;
        }
        const ProgramRun unpack = RunProgram("dpkg", {"-x", Q(package_), Q(root_)});
        if (!unpack.finished || unpack.exitCode != 0)
            failure_ = "dpkg -x failed: " + unpack.err;
    }

    void SetUp() override { ASSERT_EQ(failure_, ""); }

    static std::string Field(const char* name)
    {
        const ProgramRun field = RunProgram("dpkg-deb", {"--field", Q(package_), name});
        return field.out.substr(0, field.out.find_last_not_of('\n') + 1);
    }

    // An installed program run as a user runs it, offscreen and with the sandbox's folders.
    static ProgramRun RunInstalled(const char* program, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Should the manager open its window after all, its own update check goes nowhere.
        env.insert("VELLUM_UPDATE_URL", "http://127.0.0.1:9/");
        return RunProgram(Q(root_ / "usr/bin" / program), args, 15000, env);
    }

    static inline fs::path root_;
    static inline fs::path package_;
    static inline std::string failure_;
};

// The package names of a Depends field, alternatives included, without their versions.
std::set<std::string> PackageNames(const std::string& depends)
{
    std::set<std::string> names;
    static const QRegularExpression name(R"((?:^|[,|])\s*([a-z0-9][a-z0-9+.-]*))");
    auto it = name.globalMatch(QString::fromStdString(depends));
    while (it.hasNext())
        names.insert(it.next().captured(1).toStdString());
    return names;
}

// The libraries `program` names itself (not those they load in turn).
std::set<std::string> NeededLibraries(const fs::path& program)
{
    const ProgramRun readelf = RunProgram("readelf", {"--dynamic", Q(program)});
    std::set<std::string> needed;
    static const QRegularExpression line(R"(\(NEEDED\)\s+Shared library: \[(.+)\])");
    auto it = line.globalMatch(QString::fromStdString(readelf.out));
    while (it.hasNext())
        needed.insert(it.next().captured(1).toStdString());
    return needed;
}

// The Debian package that installed the library file `path`, or "" if none did. /lib and
// /usr/lib are one folder here, and dpkg knows each file by the path its package gives.
std::string OwningPackage(const fs::path& path)
{
    const std::string real = fs::canonical(path).string();
    for (std::string candidate : {path.string(), real, real.rfind("/usr/", 0) == 0 ? real.substr(4) : real}) {
        const ProgramRun search = RunProgram("dpkg", {"-S", QString::fromStdString(candidate)});
        if (search.exitCode == 0)
            return search.out.substr(0, search.out.find_first_of(":"));
    }
    return "";
}

TEST_F(DebianPackage, NamesItselfAfterTheProjectForThisMachine)
{
    EXPECT_EQ(Field("Package"), "vellum");
    EXPECT_EQ(Field("Version"), std::string(VELLUM_VERSION) + "-1");
    const ProgramRun arch = RunProgram("dpkg", {"--print-architecture"});
    EXPECT_EQ(Field("Architecture") + "\n", arch.out);
    EXPECT_EQ(package_.filename().string(),
              "vellum_" + std::string(VELLUM_VERSION) + "-1_" + Field("Architecture") + ".deb");
}

TEST_F(DebianPackage, HoldsTheInstalledFilesBelowUsrOwnedByRoot)
{
    const ProgramRun contents = RunProgram("dpkg-deb", {"--contents", Q(package_)});
    ASSERT_EQ(contents.exitCode, 0) << contents.err;
    // "-rwxr-xr-x root/root  123 2026-01-01 00:00 ./usr/bin/vlstream"
    std::set<std::string> files;
    std::istringstream lines(contents.out);
    std::string mode, owner, size, date, time, path;
    while (lines >> mode >> owner >> size >> date >> time >> path) {
        SCOPED_TRACE(path);
        EXPECT_EQ(owner, "root/root");
        if (mode[0] == 'd') {
            EXPECT_EQ(mode, "drwxr-xr-x");
            continue;
        }
        ASSERT_EQ(path.rfind("./usr/", 0), 0u);
        files.insert(path.substr(6));
        EXPECT_EQ(mode, path.rfind("./usr/bin/", 0) == 0 ? "-rwxr-xr-x" : "-rw-r--r--");
    }
    EXPECT_EQ(files, ExpectedFiles());
}

TEST_F(DebianPackage, DependsOnThePackageOfEveryLibraryItsProgramsLoad)
{
    const std::set<std::string> depends = PackageNames(Field("Depends"));
    // The manager writes out the updater it carries and runs it to replace its own files: what
    // the updater loads must come with the package as well.
    const fs::path programs[] = {root_ / "usr/bin/vellum-manager", root_ / "usr/bin/vlstream",
                                 fs::path(VELLUM_UPDATER)};
    for (const fs::path& program : programs) {
        SCOPED_TRACE(program.string());
        const std::set<std::string> loaded = LoadedLibraries(program);
        for (const std::string& library : loaded) {
            EXPECT_EQ(library.rfind("not found", 0), std::string::npos) << library;
            EXPECT_EQ(library.rfind(VELLUM_BINARY_DIR, 0), std::string::npos) << library;
        }
        for (const std::string& name : NeededLibraries(program)) {
            const auto found = std::find_if(loaded.begin(), loaded.end(), [&](const std::string& path) {
                return fs::path(path).filename() == name;
            });
            ASSERT_NE(found, loaded.end()) << name;
            const std::string owner = OwningPackage(*found);
            ASSERT_NE(owner, "") << *found;
            EXPECT_TRUE(depends.count(owner))
                << name << " comes with " << owner << ", not in Depends: " << Field("Depends");
        }
    }
}

TEST_F(DebianPackage, InstalledStreamToolPrintsItsUsage)
{
    struct Case {
        QStringList args;
        int exitCode;
        bool onStdout;
    };
    for (const Case& c : {Case{{"--help"}, 0, true}, Case{{}, 1, false}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = RunInstalled("vlstream", c.args);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ((c.onStdout ? run.out : run.err).rfind("usage:", 0), 0u) << run.out << run.err;
    }
}

TEST_F(DebianPackage, InstalledManagerTellsItsVersion)
{
    const ProgramRun run = RunInstalled("vellum-manager", {"--version"});
    ASSERT_TRUE(run.finished) << "vellum-manager --version did not end: it opened its window";
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(VELLUM_VERSION), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vellum::test
