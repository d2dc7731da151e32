// The publisher's whole path as one test: a project for MyApp.exe with one entry, its server
// update set up through the real dialog from the Server Files page, Finish; then the written
// server information file and the update files are placed on nginx (127.0.0.1) where the Finish
// page's instructions say, and a test host of version 1.00 updates itself from them through the
// real engine and updater. The project signs (a new one does): its key is made at the save, the
// update is signed from the publisher's local copies, and the Finish page's deployment check finds
// every file in place on nginx.
#include <QDialog>
#include <QProcess>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "manager/pages/DeploymentWindow.h"
#include "model/TvlClient.h"
#include "platform/Process.h"
#include "servers/TestServers.h"
#include "support/TempFolder.h"
#include "WindowFixture.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

// The two files of the update: their names on the server, below the update's folder, and in the
// application folder.
const std::vector<std::string> kUpdateFiles = {"readme.txt", "data/tables.bin"};

std::string Content(const std::string& name) { return "1.01 " + name + std::string(20000, '#'); }

// What follows `prefix` in `url`; fails the test when the URL does not start with it.
std::string PathBelow(const std::string& url, const std::string& prefix)
{
    EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
    return url.substr(std::min(prefix.size(), url.size()));
}

class PublishTest : public WindowTest {
protected:
    void TearDown() override
    {
        for (const auto& [name, value] : savedEnv) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        WindowTest::TearDown();
    }

    void SetEnv(const std::string& name, const std::string& value)
    {
        if (!savedEnv.count(name)) {
            const char* old = std::getenv(name.c_str());
            savedEnv[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    // Runs `step` on the modal dialog that the next click opens.
    static void OnDialog(std::function<void(QDialog&)> step)
    {
        QTimer::singleShot(0, [step = std::move(step)] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            step(*dialog);
        });
    }
    template <class W>
    static W* In(QDialog& dialog, const char* name)
    {
        W* widget = dialog.findChild<W*>(name);
        if (!widget)
            ADD_FAILURE() << "no control " << name;
        return widget;
    }
    static void Press(QDialog& dialog, const char* button)
    {
        QTest::mouseClick(In<QPushButton>(dialog, button), Qt::LeftButton);
    }
    static void Type(QDialog& dialog, const char* edit, const std::string& text)
    {
        QLineEdit* field = In<QLineEdit>(dialog, edit);
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(text));
    }

    // The line after the first line that starts with `head`, without its "   - ".
    static std::string ItemAfter(const std::vector<std::string>& lines, const std::string& head)
    {
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].rfind(head, 0) == 0)
                return PathBelow(lines[i + 1], "   - ");
        ADD_FAILURE() << "no line " << head;
        return {};
    }

    // nginx's requests of exactly `uri` (HttpLog matches the start: X.inf would count X.inf.sig).
    std::size_t Requests(const std::string& uri) const
    {
        const auto lines = servers.HttpLog(uri);
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&uri](const std::string& line) {
            return line.rfind("GET " + uri + " ", 0) == 0;
        }));
    }

    TestServers& servers = SharedServers();
    std::map<std::string, std::optional<std::string>> savedEnv;
};

TEST_F(PublishTest, AnUpdateWrittenByTheManagerUpdatesAnInstalledProgram)
{
    // The manager: product, one entry (named as the installed program looks for it), its update.
    Click("btnNext");
    EnterProduct("My App", "MyApp.exe", "1.01", "2026-12-15 10:00:00");
    Click("btnNext");
    OnDialog([this](QDialog& dialog) {
        Type(dialog, "tEdit1", "update_01.inf");
        Type(dialog, "tEdit3", "127.0.0.1/pub/myapp/");
        Type(dialog, "nEdit1", std::to_string(servers.HttpPort()));
        Press(dialog, "Button2");
    });
    Click("btnAddClientFile");
    ASSERT_EQ(window->Client().InfoFiles.Count(), 1);
    const int entryPort = window->Client().InfoFiles.Item(0).Port;

    // The update's files as the publisher has them.
    TempFolder release;
    for (const std::string& file : kUpdateFiles) {
        fs::create_directories((release.path() / file).parent_path());
        WriteFile(release.path() / file, Content(file));
    }

    ClickLink(7);
    OnDialog([this, &release](QDialog& dialog) {
        In<QComboBox>(dialog, "cbUpdateMethod")->setCurrentIndex(0);  // self upgrade
        In<QComboBox>(dialog, "cbLocation1")->setCurrentText(" http:");
        Type(dialog, "tEdit3", "127.0.0.1/pub/myapp/files");
        Type(dialog, "nEdit1", std::to_string(servers.HttpPort()));
        Type(dialog, "eLocalFolder", release.path().string());
        Press(dialog, "btnNext");
        for (const std::string& file : kUpdateFiles) {
            Type(dialog, "eFiles1", file);
            In<QComboBox>(dialog, "cbFiles1")->setCurrentIndex(0);  // the application folder
            Press(dialog, "btnFilesAdd");
        }
        Press(dialog, "btnNext");
        Type(dialog, "eVersion2", "1.01");
        Press(dialog, "btnNext");
        Press(dialog, "btnNext");  // Finish
    });
    Click("btnServerFileSetup");
    ASSERT_TRUE(Messages().empty()) << Messages()[0];

    // The instructions say where each file goes.
    ClickLink(8);
    std::vector<std::string> lines;
    for (const QString& line : Find<QTextEdit>("RichEdit1")->toPlainText().split('\n'))
        lines.push_back(line.toStdString());
    const std::string infoFolder = ItemAfter(lines, "Place update_01.inf in the following directory on your server:");
    const std::string outputFolder = ItemAfter(lines, "All files can be found in this directory:");
    // The places carry the server's port: without it they would name another server.
    const std::string server = "http://127.0.0.1:" + std::to_string(servers.HttpPort()) + "/";
    const std::string filesHead = "Place the following update files in " + server + "pub/myapp/files/ on your server:";
    const auto filesLine = std::find(lines.begin(), lines.end(), filesHead);
    ASSERT_NE(filesLine, lines.end()) << Find<QTextEdit>("RichEdit1")->toPlainText().toStdString();
    ASSERT_EQ(std::vector<std::string>(filesLine + 1, filesLine + 3),
              (std::vector<std::string>{"   - readme.txt", "   - data/tables.bin"}));

    prompter.pathAnswers.push_back((ManagerDir() / "MyApp.dat").string());
    Click("btnNext");  // Finish
    // The project's key is made at this first save and said so; the update is signed by it.
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0].rfind("A signing key was made for this project:", 0), 0u) << Messages()[0];
    EXPECT_EQ(Messages()[1], "Vellum files saved.");
    ASSERT_TRUE(fs::exists(fs::path(outputFolder) / "update_01.inf.sig"));

    // The stream tool shows what was entered in the dialog.
    QProcess dump;
    dump.start(VELLUM_BINARY_DIR "/tools/vlstream",
               {"dump", QString::fromStdString((fs::path(outputFolder) / "update_01.inf").string())});
    ASSERT_TRUE(dump.waitForFinished(20000));
    const std::string dumped = dump.readAllStandardOutput().toStdString();
    for (const std::string& shown : {std::string("umSelfUpgrade"), std::string("'http:'"),
                                     std::string("'127.0.0.1/pub/myapp/files/'"), std::to_string(servers.HttpPort()),
                                     std::string("'1.01'"), std::string("'readme.txt'"),
                                     std::string("'data/tables.bin'")})
        EXPECT_NE(dumped.find(shown), std::string::npos) << shown << " not in:\n" << dumped;

    // Reopened, the signed project's instructions also name the compressed files the signing made.
    ClickLink(0);
    Find<QRadioButton>("RadioButton2")->setChecked(true);
    prompter.pathAnswers.push_back((ManagerDir() / "MyApp.dat").string());
    Click("btnNext");
    ClickLink(8);
    lines.clear();
    for (const QString& line : Find<QTextEdit>("RichEdit1")->toPlainText().split('\n'))
        lines.push_back(line.toStdString());
    std::vector<std::string> made;
    auto item = std::find(lines.begin(), lines.end(), "Place its patches and compressed files there too, before update_01.inf and its signature:");
    ASSERT_NE(item, lines.end()) << Find<QTextEdit>("RichEdit1")->toPlainText().toStdString();
    for (++item; item != lines.end() && item->starts_with("   - "); ++item)
        made.push_back(PathBelow(*item, "   - "));
    EXPECT_EQ(made, (std::vector<std::string>{"readme.txt.zst", "data/tables.bin.zst"}));

    // The publisher places the files as told: the web root is nginx's document root.
    const std::string infoPath = PathBelow(infoFolder, server);
    for (const char* name : {"update_01.inf", "update_01.inf.sig", "update_01.inf.ts", "update_01.inf.patches"})
        servers.PutFile(infoPath + name, ReadFile(fs::path(outputFolder) / name));
    for (const std::string& file : kUpdateFiles)
        servers.PutFile("pub/myapp/files/" + file, Content(file));
    for (const std::string& file : made)
        servers.PutFile("pub/myapp/files/" + file, ReadFile(release.path() / file));

    // The deployment check finds everything in place.
    auto* checked = CheckDeployment();
    ASSERT_NE(checked, nullptr);
    std::vector<std::string> rows;
    for (const auto& row : checked->model().Rows())
        rows.push_back(row.file + ": " + row.status);
    EXPECT_EQ(rows, (std::vector<std::string>{"update_01.inf: ok", "update_01.inf.sig: ok", "update_01.inf.ts: ok",
                                              "update_01.inf.patches: ok", "readme.txt: ok", "data/tables.bin: ok",
                                              "readme.txt.zst: ok", "data/tables.bin.zst: ok"}));
    EXPECT_EQ(Requests("/" + infoPath + "update_01.inf"), 1u);

    // A program of version 1.00 installed on a user's computer checks and updates itself.
    TempFolder install, records, temp;
    const std::string program = (install.path() / "host").string();
    fs::copy_file(VELLUM_TEST_HOST, program);
    const std::string record = records.file("record.txt");
    SetEnv("VELLUM_APP_DIR", install.path().string() + "/");
    SetEnv("TMPDIR", temp.path().string());
    SetEnv("VLHOST_RECORD", record);
    SetEnv("VLHOST_VERSION", "1.00");
    SetEnv("VLHOST_PROTOCOL", "http");
    SetEnv("VLHOST_PATH", PathBelow(infoFolder, "http://"));
    SetEnv("VLHOST_PORT", std::to_string(entryPort));
    SetEnv("VLHOST_ANSWERS", "Yes,Ok");

    const auto rc = platform::RunAndWait({program});
    ASSERT_TRUE(rc.has_value());
    ASSERT_EQ(*rc, 0);
    auto has = [&record](const std::string& line) {
        const std::string text = fs::exists(record) ? ReadFile(record) : std::string();
        return text.find(line + "\n") != std::string::npos;
    };
    for (int i = 0; i < 400 && !has("exit: 2"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(has("exit: 2")) << ReadFile(record);

    // The updater replaced the files and started the program again, which read the completion.
    // The check fetched the file and its compressed copy, the update one of them.
    for (const std::string& file : kUpdateFiles) {
        EXPECT_EQ(ReadFile(install.path() / file), Content(file)) << file;
        EXPECT_EQ(Requests("/pub/myapp/files/" + file) + Requests("/pub/myapp/files/" + file + ".zst"), 3u) << file;
    }
    EXPECT_TRUE(has("run: 2")) << ReadFile(record);
    EXPECT_EQ(Requests("/" + infoPath + "update_01.inf"), 2u);  // the check's and the program's
}

}  // namespace
}  // namespace vellum::test
