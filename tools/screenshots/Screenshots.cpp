// vellum-screenshots: the pictures of the publisher's guide. It fills a sample project in the real
// main window through its controls, page by page, opens the two entry dialogs where a publisher
// opens them, and saves each window as a PNG. scripts/screenshots.sh runs it on a display of its
// own with a window manager and a sandboxed home; run by hand, it needs the same.
//
//   vellum-screenshots OUTPUT_FOLDER WORK_FOLDER AGENT_PROGRAM
//
// WORK_FOLDER receives the sample release, the project file, the sample's web server and a user's
// installed copy, whose vl.exe is a copy of AGENT_PROGRAM (the client agent of the same build);
// nothing is written elsewhere but the PNGs in OUTPUT_FOLDER and the manager's output folder
// (VELLUM_APP_DIR, set by the script). The user's windows are found and answered with xdotool.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "manager/SideBar.h"
#include "manager/pages/DeploymentWindow.h"
#include "manager/TForm1.h"
#include "model/TvlClient.h"
#include "platform/Prompter.h"

namespace {

using vellum::platform::Login;
using vellum::platform::MsgButtons;
using vellum::platform::MsgKind;
using vellum::platform::MsgResult;

// Answers what the manager asks as a publisher following the guide would, and says what it was
// asked on stdout. The save dialog gets the project file of the work folder.
class GuidePrompter : public vellum::platform::Prompter {
public:
    std::string projectFile;
    std::string openFile;

    MsgResult Message(MsgKind, const std::string& title, const std::string& text, MsgButtons buttons) override
    {
        std::printf("  message: %s: %s\n", title.c_str(), text.c_str());
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
    }
    std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&) override
    {
        return openFile.empty() ? std::nullopt : std::optional<std::string>(openFile);
    }
    std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&) override
    {
        return projectFile;
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<Login> AskLogin(const std::string&, const std::string&) override { return std::nullopt; }
};

[[noreturn]] void Fail(const std::string& what)
{
    std::fflush(stdout);  // what was asked before, in order
    std::fprintf(stderr, "vellum-screenshots: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Lets the window manager map, frame and paint what was just shown or changed.
void Settle(int ms = 400)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <class W>
W* Find(QWidget& in, const char* name)
{
    W* widget = in.findChild<W*>(name);
    if (!widget)
        Fail(std::string("no control ") + name + " in " + in.objectName().toStdString() +
             " (renamed? the screenshot program follows the windows' control names)");
    return widget;
}

void Type(QWidget& in, const char* edit, const QString& text)
{
    auto* field = Find<QLineEdit>(in, edit);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

void Press(QWidget& in, const char* button) { QTest::mouseClick(Find<QPushButton>(in, button), Qt::LeftButton); }

void Choose(QWidget& in, const char* list, const QString& item)
{
    auto* box = Find<QComboBox>(in, list);
    const int index = box->findText(item);
    if (index < 0)
        Fail(std::string("the list ") + list + " has no item '" + item.toStdString() + "'");
    box->setCurrentIndex(index);
}

class Shooter {
public:
    explicit Shooter(QString folder) : folder_(std::move(folder)) {}

    // Saves top-level window `window`, with its frame, as NAME.png.
    void Shoot(QWidget& window, const QString& name)
    {
        window.raise();
        window.activateWindow();
        // The window manager frames the window as active once it has the focus.
        QElapsedTimer wait;
        wait.start();
        while (!window.isActiveWindow() && wait.elapsed() < 3000)
            Settle(50);
        // A window just shown may still be framed, placed and sized.
        while (window.frameGeometry() == window.geometry() && wait.elapsed() < 3000)
            Settle(50);
        for (QRect before; before != window.frameGeometry() && wait.elapsed() < 5000;) {
            before = window.frameGeometry();
            Settle();
        }
        Shoot(window.frameGeometry(), name);
    }

    // Saves what the screen shows in `area` as NAME.png.
    void Shoot(const QRect& area, const QString& name)
    {
        // A window the window manager has not placed yet has no size to speak of: a picture of it
        // would replace a good one with a dot, so the run stops instead.
        if (area.width() < 64 || area.height() < 64)
            Fail(name.toStdString() + ": the window was not on the screen (" + std::to_string(area.width()) + "x" +
                 std::to_string(area.height()) + ")");
        QImage image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                           .toImage();
        if (image.isNull())
            Fail("cannot read the screen");
        // A window has few colours: a palette keeps the file small and the text as it was.
        image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        const QString path = folder_ + "/" + name + ".png";
        if (!image.save(path, "PNG", 9))
            Fail("cannot write " + path.toStdString());
        std::printf("%s (%dx%d)\n", qPrintable(path), image.width(), image.height());
        std::fflush(stdout);
    }

private:
    QString folder_;
};

// Runs `step` on the modal dialog named `name` that the next action opens, once it is shown.
void OnDialog(const char* name, std::function<void(QDialog&)> step)
{
    auto wait = std::make_shared<QElapsedTimer>();
    wait->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [name, step = std::move(step), wait, poll] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == name && dialog->isVisible()) {
            step(*dialog);
            *poll = nullptr;  // breaks the cycle
            return;
        }
        if (wait->elapsed() > 10000)
            Fail(std::string("the dialog ") + name + " did not open");
        QTimer::singleShot(50, *poll);
    };
    QTimer::singleShot(50, *poll);
}

void WriteSample(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        Fail("cannot write " + path.toStdString());
}

// The sample's web server: answers the requests that reach it as a proxy ("GET http://host/path")
// with WEB_ROOT/host/path, so that the deployment check finds www.example.com on this computer.
// Every transfer of the check follows http_proxy, as the default Access Type (Preconfig) does.
class SampleServer {
public:
    explicit SampleServer(QString root) : root_(std::move(root))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            Fail("cannot start the sample server on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    int port() const { return port_; }

private:
    void Serve()
    {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            QByteArray request;
            char buffer[4096];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                request.append(buffer, got);
            }
            const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
            const QUrl url(words.size() == 3 ? QString::fromLatin1(words[1]) : QString());
            QFile file(root_ + "/" + url.host() + url.path());
            QByteArray reply;
            if (!url.path().contains("..") && file.open(QIODevice::ReadOnly)) {
                const QByteArray body = words[0] == "HEAD" ? QByteArray() : file.readAll();
                reply = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(file.size()) +
                        "\r\nConnection: close\r\n\r\n" + body;
            } else {
                reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t put = ::write(client, reply.constData() + sent, reply.size() - sent);
                if (put <= 0)
                    break;
                sent += put;
            }
            ::close(client);
        }
    }

    QString root_;
    int listener_ = -1;
    int port_ = 0;
};

void CopyInto(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        Fail("cannot read " + from.toStdString());
    WriteSample(to, source.readAll());
}

// The output of an X tool; the program stops when it cannot run.
QString XTool(const QString& tool, const QStringList& args)
{
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(10000))
        Fail(tool.toStdString() + " did not run (is it installed?)");
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The visible windows of process `pid`, each with its window manager's frame.
std::vector<std::pair<QString, QRect>> WindowsOf(qint64 pid)
{
    std::vector<std::pair<QString, QRect>> windows;
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    search.waitForFinished(10000);  // finds nothing: exit status 1
    for (const QString& id : QString::fromLocal8Bit(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        QRect inner;
        for (const QString& line : XTool("xwininfo", {"-id", id}).split('\n')) {
            const QString value = line.section(':', 1).trimmed();
            if (line.contains("Absolute upper-left X:"))
                inner.moveLeft(value.toInt());
            else if (line.contains("Absolute upper-left Y:"))
                inner.moveTop(value.toInt());
            else if (line.contains("Width:"))
                inner.setWidth(value.toInt());
            else if (line.contains("Height:"))
                inner.setHeight(value.toInt());
        }
        // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
        const QStringList extents = XTool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).section('=', 1).split(',');
        if (extents.size() == 4)
            inner.adjust(-extents[0].toInt(), -extents[2].toInt(), extents[1].toInt(), extents[3].toInt());
        windows.emplace_back(id, inner);
    }
    return windows;
}

// Waits until the agent shows a window other than `previous` (a new message box) and the window
// manager has placed and framed it; its id and the rectangle around all of the agent's windows.
std::pair<QString, QRect> AwaitWindow(QProcess& agent, const QString& previous, const char* what)
{
    QElapsedTimer wait;
    wait.start();
    QRect last;
    while (wait.elapsed() < 30000) {
        if (agent.state() == QProcess::NotRunning)
            Fail(std::string("the agent ended before ") + what + ": " + agent.readAllStandardError().toStdString());
        const auto windows = WindowsOf(agent.processId());
        QRect all;
        for (const auto& [id, rect] : windows)
            all |= rect;
        if (!windows.empty() && windows.back().first != previous && all == last)
            return {windows.back().first, all};
        last = all;
        Settle(300);
    }
    Fail(std::string("the agent did not show ") + what);
}

// Waits until no process but this one names `folder` on its command line: the updater and the
// agent it starts again work in the user's copy after the first agent has ended.
void AwaitQuiet(const QString& folder)
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    QElapsedTimer wait;
    wait.start();
    for (;;) {
        bool busy = false;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile cmdline("/proc/" + pid + "/cmdline");
            if (pid != self && pid.toLongLong() > 0 && cmdline.open(QIODevice::ReadOnly) &&
                cmdline.readAll().contains(folder.toLocal8Bit()))
                busy = true;
        }
        if (!busy)
            return;
        if (wait.elapsed() > 30000)
            Fail("the update of the user's copy did not end");
        Settle(200);
    }
}

// A user's copy of version 1.0, installed as the instructions say, checks and takes the update:
// the question whether to update, and the one before the files are replaced. Answered with the
// keyboard, as a user would.
void UserRun(Shooter& shot, const QString& agentProgram, const QString& work, const QString& output)
{
    const QString install = work + "/install";
    CopyInto(agentProgram, install + "/vl.exe");
    QFile::setPermissions(install + "/vl.exe", QFile::permissions(agentProgram));
    for (const char* file : {"vl.inf", "vl.pub"})
        CopyInto(output + "/" + file, install + "/" + file);
    WriteSample(install + "/MyApp.exe", "#!/bin/sh\n# My App 1.0\n");
    QFile::setPermissions(install + "/MyApp.exe", QFile::permissions(install + "/vl.exe"));

    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VELLUM_APP_DIR");  // the agent reads the vl.inf beside itself
    agent.setProcessEnvironment(environment);
    agent.start(install + "/vl.exe", {"--check"});
    if (!agent.waitForStarted(10000))
        Fail("cannot start the agent " + agentProgram.toStdString());

    const auto [question, around] = AwaitWindow(agent, QString(), "the question whether to update");
    shot.Shoot(around, "user-question");
    XTool("xdotool", {"windowactivate", "--sync", question, "key", "Return"});  // Yes, the default

    const auto [restart, after] = AwaitWindow(agent, question, "the question before the installation");
    shot.Shoot(after, "user-restart");
    XTool("xdotool", {"windowactivate", "--sync", restart, "key", "Return"});  // OK
    if (!agent.waitForFinished(30000)) {
        agent.kill();
        agent.waitForFinished();
        Fail("the agent did not end after the update");
    }
    AwaitQuiet(install);
}

void Run(vellum::manager::TForm1& window, Shooter& shot, const QString& work, GuidePrompter& prompter,
         const QString& agentProgram)
{
    auto link = [&window](int page) {
        auto* view = Find<vellum::manager::LinkView>(window, ("lv" + std::to_string(page)).c_str());
        QTest::mouseClick(view, Qt::LeftButton);
        Settle(100);
        if (window.CurrentPage() != page)
            Fail("the link of page " + std::to_string(page) + " did not show it");
    };

    // The release as the publisher built it: the files of version 1.1, in the folder every release
    // is built into.
    const QString release = work + "/release";
    WriteSample(release + "/MyApp.exe", "#!/bin/sh\n# My App 1.1\n");
    WriteSample(release + "/data/help.txt", "My App 1.1 help\n");

    shot.Shoot(window, "start");
    Press(window, "btnNext");  // a new project
    Type(window, "eProduct1", "My App");
    Type(window, "eProduct2", "MyApp.exe");
    Type(window, "eProduct3", "1.0");
    Press(window, "lvGenerate");
    Find<QLineEdit>(window, "eProduct4")->setText("2026-12-15 10:00:00");  // the same in every picture
    shot.Shoot(window, "product");

    Press(window, "btnNext");
    OnDialog("fmCFiles", [&shot](QDialog& dialog) {
        Type(dialog, "tEdit2", "My App updates");
        Type(dialog, "tEdit3", "www.example.com/myapp/");
        Choose(dialog, "cbEdit2", " Version Number");
        shot.Shoot(dialog, "client-file-setup");
        Press(dialog, "Button2");
    });
    Press(window, "btnAddClientFile");
    Settle(100);
    if (window.Client().InfoFiles.Count() != 1)
        Fail("the entry was not added");
    shot.Shoot(window, "agent");

    link(3);
    // As a click of the mouse: the button takes the focus with its check.
    auto* daily = Find<QRadioButton>(window, "rbSchedule2");
    daily->setFocus(Qt::MouseFocusReason);
    daily->click();
    shot.Shoot(window, "schedule");
    link(4);
    shot.Shoot(window, "wizard-options");
    link(5);
    shot.Shoot(window, "internet-options");
    link(6);
    shot.Shoot(window, "custom-messages");

    link(7);
    OnDialog("fmSFiles", [&shot, &release](QDialog& dialog) {
        Choose(dialog, "cbUpdateMethod", " Self Upgrade");
        Choose(dialog, "cbLocation1", " http:");
        Type(dialog, "tEdit3", "www.example.com/myapp/1.1/");
        // The picture shows a folder name that stays the same from run to run; the work folder's
        // own name, which changes, is typed after it.
        Type(dialog, "eLocalFolder", "/home/you/myapp/release");
        shot.Shoot(dialog, "server-file-location");
        Type(dialog, "eLocalFolder", release);
        Press(dialog, "btnNext");
        for (const char* file : {"MyApp.exe", "data/help.txt"}) {
            Type(dialog, "eFiles1", file);
            Find<QComboBox>(dialog, "cbFiles1")->setCurrentIndex(0);  // the application folder
            Press(dialog, "btnFilesAdd");
        }
        shot.Shoot(dialog, "server-file-files");
        Press(dialog, "btnNext");
        Find<QLineEdit>(dialog, "eVersion1")->setText("2026-12-15 10:00:00");
        Type(dialog, "eVersion2", "1.1");
        Find<QPlainTextEdit>(dialog, "eVersion3")->setPlainText("Faster start, and the help is new.");
        shot.Shoot(dialog, "server-file-version");
        Press(dialog, "btnNext");
        shot.Shoot(dialog, "server-file-options");
        Press(dialog, "btnNext");  // Finish
    });
    Press(window, "btnServerFileSetup");
    Settle(100);
    shot.Shoot(window, "server-files");

    link(8);
    shot.Shoot(window, "finish");

    // Finish saves the project (its key is made now, and the update signed with it) and begins a
    // new one.
    prompter.projectFile = (work + "/projects/MyApp.dat").toStdString();
    QDir().mkpath(work + "/projects");
    Press(window, "btnNext");
    Settle(100);
    if (window.CurrentPage() != 0)
        Fail("Finish did not save the project");

    // The publisher places the files where the instructions say, opens the project again and
    // checks the deployment.
    const QString web = work + "/www/www.example.com/myapp";
    const QString output = qEnvironmentVariable("VELLUM_APP_DIR") + "/MyApp";
    for (const char* file : {"myapp_01.inf", "myapp_01.inf.sig", "myapp_01.inf.ts"})
        CopyInto(output + "/" + file, web + "/" + file);
    for (const char* file : {"MyApp.exe", "data/help.txt"})
        CopyInto(release + "/" + file, web + "/1.1/" + file);
    static SampleServer server(work + "/www");
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(server.port()));
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    prompter.openFile = prompter.projectFile;
    Find<QRadioButton>(window, "RadioButton2")->click();
    Press(window, "btnNext");
    Settle(100);
    if (window.ProjectFileName() != prompter.projectFile)
        Fail("the project did not open again");
    link(8);
    Press(window, "btnCheckDeployment");
    {
        // The check runs on a thread of its own: the picture shows it done.
        auto* check = static_cast<vellum::manager::DeploymentWindow*>(Find<QDialog>(window, "fmDeployment"));
        QElapsedTimer clock;
        clock.start();
        while (check->job().Running() && clock.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (check->job().Running())
            Fail("the deployment check did not end");
    }
    Settle(100);
    shot.Shoot(*Find<QDialog>(window, "fmDeployment"), "deployment-check");
    Find<QDialog>(window, "fmDeployment")->close();

    UserRun(shot, agentProgram, work, output);

    // Releasing in steps: the release is offered to a tenth of the installations first.
    link(8);
    Choose(window, "cbShare", "10%");
    Press(window, "btnSetShare");
    Settle(100);
    shot.Shoot(window, "rollout");

    link(9);
    shot.Shoot(window, "options");
    link(11);
    shot.Shoot(window, "about");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: vellum-screenshots OUTPUT_FOLDER WORK_FOLDER AGENT_PROGRAM\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vellum");
    if (QGuiApplication::platformName() != "xcb")
        Fail("needs an X display (DISPLAY) with a window manager; run scripts/screenshots.sh");
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const QString agentProgram = QString::fromLocal8Bit(argv[3]);
    if (!QDir(output).exists() || !QDir(work).exists())
        Fail("the output and work folders must exist");

    GuidePrompter prompter;
    // The pointer stays off the windows: a help bubble would cover the controls. A text cursor
    // that does not blink is in every picture, so that a picture changes only with its window.
    QCursor::setPos(0, 0);
    QApplication::setCursorFlashTime(0);

    // A dialog that refuses to close (a step that no longer fits the window) would wait forever.
    QTimer::singleShot(120000, [] { Fail("timed out; a dialog is probably waiting for input the program did not give"); });

    int rc = 0;
    {
        vellum::manager::TForm1 window(prompter);
        window.Timer1().stop();  // its own update check has nothing to do with the pictures
        window.show();
        Settle(800);
        Shooter shot(output);
        try {
            Run(window, shot, work, prompter, agentProgram);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vellum-screenshots: %s\n", e.what());
            rc = 1;
        }
        window.Timer1().stop();
    }
    return rc;
}
