#include "Commands.h"

#include <QProcess>
#include <QRegularExpression>

namespace vellum::test {

ProgramRun RunProgram(const QString& program, const QStringList& args, int timeoutMs,
                      const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ProgramRun run;
    if (!process.waitForStarted()) {
        run.err = "cannot start " + program.toStdString();
        return run;
    }
    process.closeWriteChannel();
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

std::set<std::string> FilesBelow(const std::filesystem::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_directory() || entry.is_symlink())
            files.insert(entry.path().lexically_relative(root).string());
    }
    return files;
}

std::set<std::string> ExpectedFiles()
{
    std::set<std::string> files = {
        "bin/vellum-manager",
        "bin/vlstream",
        "share/applications/vellum-manager.desktop",
        "share/doc/vellum/copyright",
        "share/icons/hicolor/scalable/apps/vellum-manager.svg",
    };
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        files.insert("share/icons/hicolor/" + folder + "/apps/vellum-manager.png");
    }
    return files;
}

std::set<std::string> LoadedLibraries(const std::filesystem::path& program)
{
    const ProgramRun ldd = RunProgram("ldd", {QString::fromStdString(program.string())});
    std::set<std::string> libraries;
    // "\tlibQt6Core.so.6 => /lib/x86_64-linux-gnu/libQt6Core.so.6 (0x...)"; the loader has no "=>"
    // ("\t/lib64/ld-linux-x86-64.so.2 (0x...)"), nor has the kernel's vdso, which is no file.
    static const QRegularExpression line(R"(^\s*(\S+) => (\S+))");
    static const QRegularExpression loader(R"(^\s*(/\S+) \(0x)");
    for (const QString& text : QString::fromStdString(ldd.out).split('\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch()) {
            const QRegularExpressionMatch path = loader.match(text);
            if (path.hasMatch())
                libraries.insert(path.captured(1).toStdString());
            continue;
        }
        if (match.captured(2) == "not")
            libraries.insert("not found: " + match.captured(1).toStdString());
        else
            libraries.insert(match.captured(2).toStdString());
    }
    return libraries;
}

}  // namespace vellum::test
