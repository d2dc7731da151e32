#pragma once
// Running the programs the install tests drive (cmake, cpack, dpkg, the installed programs) and
// looking at the trees they leave.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <set>
#include <string>

namespace vellum::test {

struct ProgramRun {
    bool finished = false;  // false: it did not end in time and was killed
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `args`; a run still going after `timeoutMs` is killed.
ProgramRun RunProgram(const QString& program, const QStringList& args, int timeoutMs = 120000,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// Every file and link below `root`, as paths relative to it ("bin/vlstream").
std::set<std::string> FilesBelow(const std::filesystem::path& root);

// The files a complete install puts below its prefix.
std::set<std::string> ExpectedFiles();

// The shared libraries `program` loads, as resolved paths (through ldd). A library that cannot
// be found is given as "not found: <name>".
std::set<std::string> LoadedLibraries(const std::filesystem::path& program);

}  // namespace vellum::test
