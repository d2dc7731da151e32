// Signing in the real window: the key made at a project's first save, vl.pub and the
// instructions, the switch kept in the project file, updates signed at the save, and the
// deployment check behind the Finish page's button.
#include <algorithm>

#include <QLabel>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <sys/stat.h>

#include "deploy/ProjectSigning.h"
#include "deploy/PublishedPatches.h"
#include "manager/pages/AgentPage.h"
#include "manager/pages/DeploymentWindow.h"
#include "manager/pages/FinishPage.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/IniFile.h"
#include "platform/SaveModelFile.h"
#include "sign/Certificate.h"
#include "sign/Keys.h"
#include "sign/UpdateFolder.h"
#include "support/TempFolder.h"
#include "WindowFixture.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

class SigningTest : public WindowTest {
protected:
    void AddEntry(const std::string& name, const std::string& prefix, const std::string& url)
    {
        manager::AgentPage& list = window->agentPage();  // built before the entry, which it then lists
        TInfoFile& entry = window->Client().InfoFiles.Add();
        entry.FileName = name;
        entry.URLPrefix = prefix;
        entry.URL = url;
        list.LoadFrom(window->Client());
    }


    // Finish on a project that has its file already.
    void FinishAgain()
    {
        ClickLink(8);
        Click("btnNext");
    }

    // "Sign updates", on the Finish page.
    QCheckBox* SignBox()
    {
        ClickLink(8);
        return Find<QCheckBox>("cbSign");
    }

    std::vector<std::string> InstructionLines() const
    {
        std::vector<std::string> lines;
        for (const QString& line : Find<QTextEdit>("RichEdit1")->toPlainText().split('\n'))
            lines.push_back(line.toStdString());
        return lines;
    }

    // The server file dialog for the Server Files page's first row, filled as a user fills it:
    // the update's files a.bin and b.bin, served over http or from a folder.
    void SetUpUpdate(const std::string& protocol, const std::string& path, const std::string& localFolder)
    {
        ClickLink(7);
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto edit = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(name); };
            auto next = [dialog] { QTest::mouseClick(dialog->findChild<QPushButton*>("btnNext"), Qt::LeftButton); };
            dialog->findChild<QComboBox*>("cbLocation1")->setCurrentText(QString::fromStdString(" " + protocol));
            edit("tEdit3")->setText(QString::fromStdString(path));
            edit("eLocalFolder")->setText(QString::fromStdString(localFolder));
            next();
            for (const char* file : {"a.bin", "b.bin"}) {
                edit("eFiles1")->setText(file);
                QTest::mouseClick(dialog->findChild<QPushButton*>("btnFilesAdd"), Qt::LeftButton);
            }
            next();
            edit("eVersion2")->setText("2.0");
            next();
            next();  // Finish
            if (dialog->isVisible())
                dialog->reject();  // refused: the test reads the message
        });
        Click("btnServerFileSetup");
    }

    TempFolder files;  // the update's files on the publisher's computer, and a "server" folder
    fs::path release = files.path() / "release";
    fs::path key = ManagerDir() / "app.key";
    fs::path out = ManagerDir() / "app";

    void SetUp() override
    {
        WindowTest::SetUp();
        fs::create_directories(release);
        WriteFile(release / "a.bin", "file a");
        WriteFile(release / "b.bin", "file b");
    }
};

TEST_F(SigningTest, TheFirstSaveMakesTheKeyAndLaterSavesKeepIt)
{
    NewProject("app.exe");
    EXPECT_TRUE(SignBox()->isChecked());  // a new project signs
    Finish((ManagerDir() / "app.dat").string());

    // The private key beside the project file, readable by its owner alone; never in the output.
    ASSERT_TRUE(fs::is_regular_file(key));
    EXPECT_EQ(fs::status(key).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const std::string pem = ReadFile(key);
    EXPECT_TRUE(pem.starts_with("-----BEGIN PRIVATE KEY-----")) << pem;
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_NE(ReadFile(entry.path()), pem) << entry.path();

    // Said once, through the prompter: what it is, where, and what losing it means.
    ASSERT_EQ(Messages().size(), 2u);
    const std::string said = Messages()[0];
    EXPECT_NE(said.find(key.string()), std::string::npos) << said;
    EXPECT_NE(said.find("users can no longer verify new updates"), std::string::npos) << said;
    EXPECT_NE(said.find("back it up"), std::string::npos) << said;

    // With it its certificate, and the root key that signed it, which is said to belong offline; the
    // root's public half is the product's vl.pub.
    const fs::path root = ManagerDir() / "app.root.key";
    ASSERT_TRUE(fs::is_regular_file(root));
    EXPECT_EQ(fs::status(root).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(said.find(root.string() + " belongs offline: copy it to removable media"), std::string::npos) << said;
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_NE(ReadFile(entry.path()), ReadFile(root)) << entry.path();
    const std::string pub = ReadFile(root.string() + ".pub");
    EXPECT_EQ(ReadFile(out / "vl.pub"), pub);
    const sign::Certificate certificate =
        sign::VerifyCertificate(sign::LoadPublicKey(root.string() + ".pub"), ReadFile(key.string() + ".cert"));
    EXPECT_EQ(certificate.serial, 1u);
    EXPECT_EQ(certificate.releaseKey + "\n",
              sign::PublicKeyLine(sign::PublicKeyOf(sign::LoadPrivateKey(key.string()))));

    // A later save keeps the key, says nothing of it, and writes the same vl.pub.
    fs::remove(out / "vl.pub");
    prompter.asked.clear();
    Open(ManagerDir() / "app.dat");
    EXPECT_TRUE(SignBox()->isChecked());
    FinishAgain();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Vellum files saved."});
    EXPECT_EQ(ReadFile(key), pem);
    EXPECT_EQ(ReadFile(out / "vl.pub"), pub);
}

TEST_F(SigningTest, TheInstructionsListVlPubOnlyWhenTheProjectSigns)
{
    for (bool signing : {true, false}) {
        SCOPED_TRACE(signing);
        NewProject("app.exe");
        SignBox()->setChecked(signing);
        ClickLink(8);
        const std::vector<std::string> lines = InstructionLines();
        ASSERT_GE(lines.size(), 9u);
        EXPECT_EQ(lines[5], "   - vl.exe");
        EXPECT_EQ(lines[6], "   - vl.inf");
        EXPECT_EQ(lines[7], signing ? "   - vl.pub" : "");
        const bool rotation = std::any_of(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.find("To change the root key") != std::string::npos; });
        EXPECT_EQ(rotation, signing);
        // The box follows on the page at once.
        SignBox()->setChecked(!signing);
        EXPECT_EQ(InstructionLines()[7], !signing ? "   - vl.pub" : "");
        ClickLink(0);
    }
}

// A project of the days before release keys has its one key and no certificate: it signs with that
// key alone, and its public half stays the product's vl.pub. A certificate that users' copies
// would refuse refuses the save instead.
TEST_F(SigningTest, ASingleKeyProjectSignsAsBeforeAndABadCertificateIsRefused)
{
    NewProject("app.exe");
    AddEntry("app_01.inf", "http:", "updates.example.com/app/");
    SetUpUpdate("http:", "updates.example.com/app/files/", release.string() + "/");
    const sign::PrivateKey single = sign::GenerateKey();
    sign::WritePrivateKey(key.string(), single);
    Finish((ManagerDir() / "app.dat").string());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Vellum files saved."});
    EXPECT_FALSE(fs::exists(ManagerDir() / "app.root.key"));
    EXPECT_EQ(ReadFile(out / "vl.pub"), sign::PublicKeyLine(sign::PublicKeyOf(single)));
    const sign::VerifiedRelease verified =
        sign::VerifyServerFile((out / "app_01.inf").string(), release.string(), sign::PublicKeyOf(single));
    EXPECT_FALSE(verified.certificate);

    const sign::PrivateKey root = sign::GenerateKey();
    sign::WritePublicKey((ManagerDir() / "app.root.key.pub").string(), sign::PublicKeyOf(root));
    const struct {
        const char* what;
        std::string certificate;
        std::string error;
    } cases[] = {
        {"expired", sign::CertifyReleaseKey(sign::PublicKeyOf(single), 1, "2020-01-01", root), "expired on 2020-01-01"},
        {"of another key", sign::CertifyReleaseKey(sign::PublicKeyOf(sign::GenerateKey()), 1, "2099-01-01", root),
         "it certifies another key than " + key.string()},
        {"not the root's", sign::CertifyReleaseKey(sign::PublicKeyOf(single), 1, "2099-01-01", single),
         "not signed by the root key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(key.string() + ".cert", c.certificate);
        fs::remove(out / "vl.pub");
        Open(ManagerDir() / "app.dat");
        prompter.asked.clear();
        FinishAgain();
        ASSERT_FALSE(Messages().empty());
        EXPECT_NE(Messages().back().find(key.string() + ".cert cannot sign updates: "), std::string::npos)
            << Messages().back();
        EXPECT_NE(Messages().back().find(c.error), std::string::npos) << Messages().back();
        EXPECT_FALSE(fs::exists(out / "vl.pub"));
    }
}

TEST_F(SigningTest, TheSwitchIsKeptAndAnOlderProjectStaysUnsigned)
{
    // A project written before signing existed: no [Signing] section.
    NewProject("app.exe");
    SignBox()->setChecked(false);
    Finish((ManagerDir() / "app.dat").string());
    EXPECT_EQ(platform::ReadIniValue((ManagerDir() / "app.dat").string(), "Signing", "On"), "0");
    EXPECT_FALSE(fs::exists(key));
    EXPECT_FALSE(fs::exists(out / "vl.pub"));

    WriteFile(ManagerDir() / "old.dat", "[Product]\r\nFilename=app.exe\r\nVersion=1\r\nDatestamp=2026-12-15\r\n"
                                        "[Directory]\r\nPath=" + out.string() + "\r\nClientFile=vl.inf\r\n");
    Open(ManagerDir() / "old.dat");
    EXPECT_FALSE(SignBox()->isChecked());
    prompter.asked.clear();
    FinishAgain();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Vellum files saved."});
    EXPECT_FALSE(fs::exists(ManagerDir() / "old.key"));

    // Turned on, the next save makes its key.
    Open(ManagerDir() / "old.dat");
    SignBox()->setChecked(true);
    FinishAgain();
    EXPECT_TRUE(fs::exists(ManagerDir() / "old.key"));
    EXPECT_TRUE(fs::exists(out / "vl.pub"));
    EXPECT_TRUE(deploy::ReadSigningOn((ManagerDir() / "old.dat").string()));

    // Off again: the product no longer ships the public key; the private key is kept.
    Open(ManagerDir() / "old.dat");
    SignBox()->setChecked(false);
    FinishAgain();
    EXPECT_FALSE(fs::exists(out / "vl.pub"));
    EXPECT_TRUE(fs::exists(ManagerDir() / "old.key"));
}

TEST_F(SigningTest, TheOfflineMediaExpirySettingReachesTheProductsConfiguration)
{
    // On for a new project and for one saved before the setting existed; off only when turned off.
    NewProject("app.exe");
    ClickLink(8);
    auto* box = Find<QCheckBox>("cbMediaExpiry");
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    SignBox()->setChecked(false);
    EXPECT_FALSE(box->isEnabled()) << "without signing there is no timestamp";
    SignBox()->setChecked(true);
    box->setChecked(false);
    Finish((ManagerDir() / "app.dat").string());
    TvlClient written;
    written.LoadFromFile(out / "vl.inf");
    EXPECT_FALSE(written.CheckExpiryOnMedia);
    EXPECT_FALSE(deploy::ReadMediaExpiry((ManagerDir() / "app.dat").string()));

    Open(ManagerDir() / "app.dat");
    ClickLink(8);
    EXPECT_FALSE(Find<QCheckBox>("cbMediaExpiry")->isChecked());
    Find<QCheckBox>("cbMediaExpiry")->setChecked(true);
    FinishAgain();
    written.LoadFromFile(out / "vl.inf");
    EXPECT_TRUE(written.CheckExpiryOnMedia);

    WriteFile(ManagerDir() / "old.dat", "[Signing]\r\nOn=1\r\n");
    EXPECT_TRUE(deploy::ReadMediaExpiry((ManagerDir() / "old.dat").string())) << "an older project checks";
}

TEST_F(SigningTest, AProjectFileInTheOutputFolderIsRefusedBeforeAnything)
{
    NewProject("app.exe");
    fs::create_directories(out);
    Finish((out / "app.dat").string());
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(Messages().back().find("where its signing key would be shipped"), std::string::npos) << Messages().back();
    EXPECT_FALSE(fs::exists(out / "app.key"));
    EXPECT_FALSE(fs::exists(out / "vl.inf"));
    EXPECT_FALSE(fs::exists(out / "app.dat"));
}

TEST_F(SigningTest, AnUpdateSetUpBeforeTheFirstSaveIsSignedByIt)
{
    NewProject("app.exe");
    AddEntry("app_01.inf", "http:", "updates.example.com/app/");
    AddEntry("app_02.inf", "http:", "updates.example.com/app/");
    SetUpUpdate("http:", "updates.example.com/app/files/", release.string() + "/");
    // No key yet: the dialog wrote the update, unsigned.
    ASSERT_TRUE(fs::exists(out / "app_01.inf"));
    EXPECT_FALSE(fs::exists(out / "app_01.inf.sig"));
    // The second update's files are not where its folder says.
    TvlServer second;
    second.ServerFiles.Add().FileName = "gone.bin";
    platform::SaveModelFile(out / "app_02.inf", second);

    Finish((ManagerDir() / "app.dat").string());
    const sign::PublicKey pub = sign::LoadPublicKey((out / "vl.pub").string());
    const sign::VerifiedRelease verified = sign::VerifyServerFile((out / "app_01.inf").string(), release.string(), pub);
    // Signed by the release key under its certificate, and so is the first timestamp.
    ASSERT_TRUE(verified.certificate);
    EXPECT_NO_THROW(
        sign::VerifyTimestampFile((out / "app_01.inf").string(), sign::ReleaseKeyOf(*verified.certificate)));
    EXPECT_EQ(deploy::ReadLocalFolder((ManagerDir() / "app.dat").string(), "app_01.inf"), release.string() + "/");
    EXPECT_FALSE(fs::exists(out / "app_02.inf.sig"));
    // Said, with the update named; the save itself went through.
    const std::vector<std::string> said = Messages();
    ASSERT_EQ(said.size(), 3u);
    EXPECT_NE(said[1].find("app_02.inf: no local folder"), std::string::npos) << said[1];
    EXPECT_EQ(said[2], "Vellum files saved.");

    // Reopened, the dialog signs at once, and refuses when a file is gone.
    Open(ManagerDir() / "app.dat");
    fs::remove(out / "app_01.inf.sig");
    fs::remove(release / "b.bin");
    prompter.asked.clear();
    SetUpUpdate("http:", "updates.example.com/app/files/", release.string() + "/");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("b.bin is missing in the local folder"), std::string::npos) << Messages()[0];
    EXPECT_FALSE(fs::exists(out / "app_01.inf.sig"));
    WriteFile(release / "b.bin", "file b");
    SetUpUpdate("http:", "updates.example.com/app/files/", release.string() + "/");
    EXPECT_NO_THROW(sign::VerifyServerFile((out / "app_01.inf").string(), release.string(), pub));
}

// Both signing paths record the release beside the project and make what it offers: the save that
// signs an update set up before the key, and the dialog's Finish. The instructions then list it.
TEST_F(SigningTest, SigningRecordsTheReleaseAndTheInstructionsListWhatItMade)
{
    const std::string program(5000, 'a');  // compresses: offered as a.bin.zst
    WriteFile(release / "a.bin", program);
    NewProject("app.exe");
    AddEntry("app_01.inf", "http:", "updates.example.com/app/");
    SetUpUpdate("http:", "updates.example.com/app/files/", release.string() + "/");
    EXPECT_FALSE(fs::exists(ManagerDir() / "releases"));  // not signed: nothing recorded

    Finish((ManagerDir() / "app.dat").string());
    const fs::path recorded = ManagerDir() / "releases/app_01.inf/2.0/a.bin";
    EXPECT_EQ(ReadFile(recorded).size(), program.size());
    EXPECT_TRUE(fs::exists(release / "a.bin.zst"));
    const std::string pub = (out / "vl.pub").string();
    const auto list = deploy::ReadPublishedPatchList((out / "app_01.inf").string(), pub);
    ASSERT_TRUE(list);
    EXPECT_EQ(deploy::PatchListFiles(*list), std::vector<std::string>{"a.bin.zst"});

    // Signed again from a fixed build: the recording of 2.0 is replaced.
    Open(ManagerDir() / "app.dat");
    WriteFile(release / "a.bin", program + "fixed");
    prompter.asked.clear();
    SetUpUpdate("http:", "updates.example.com/app/files/", release.string() + "/");
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(ReadFile(recorded).size(), program.size() + 5);
    EXPECT_NO_THROW(deploy::ReadPublishedPatchList((out / "app_01.inf").string(), pub));

    ClickLink(8);
    const std::vector<std::string> lines = InstructionLines();
    const auto at = std::find(lines.begin(), lines.end(), "Place its patches and compressed files there too, before app_01.inf and its signature:");
    ASSERT_NE(at, lines.end());
    ASSERT_LT(at + 2, lines.end());
    EXPECT_EQ(at[1], "   - a.bin.zst");
    EXPECT_EQ(at[2], "Place app_01.inf.patches beside app_01.inf, also before it and its signature.");
}

TEST_F(SigningTest, CheckDeploymentShowsOneRowPerFile)
{
    // Served from a folder: the instructions' place for the server file, the update's path for
    // its files.
    const fs::path server = files.path() / "server";
    fs::create_directories(server / "files");
    NewProject("app.exe");
    AddEntry("app_01.inf", "file:", server.string() + "/");
    Finish((ManagerDir() / "app.dat").string());
    for (const char* name : {"a.bin", "b.bin"})
        WriteFile(server / "files" / name, "file");
    Open(ManagerDir() / "app.dat");
    SetUpUpdate("file:", (server / "files").string() + "/", "");
    for (const char* name : {"app_01.inf", "app_01.inf.sig", "app_01.inf.ts"})
        fs::copy_file(out / name, server / name);

    ClickLink(8);
    auto* shown = CheckDeployment();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    auto rows = [&] {
        std::vector<std::string> texts;
        for (const auto& row : shown->model().Rows())
            texts.push_back(row.file + ": " + row.status);
        return texts;
    };
    // For a folder, the files there are the update's own: they are what was signed.
    EXPECT_EQ(rows(), (std::vector<std::string>{"app_01.inf: ok", "app_01.inf.sig: ok", "app_01.inf.ts: ok", "a.bin: ok",
                                                "b.bin: ok"}));

    fs::remove(server / "app_01.inf.sig");
    CheckDeployment();
    EXPECT_EQ(rows(), (std::vector<std::string>{"app_01.inf: ok", "app_01.inf.sig: missing", "app_01.inf.ts: ok",
                                                "a.bin: ok", "b.bin: ok"}));
    EXPECT_EQ(shown->findChild<QTableView*>("tvDeployment")->model()->rowCount(), 5);
    EXPECT_NE(shown->findChild<QLabel*>("lblDeploymentSummary")->text().indexOf("1 of 5 files are not as they should be"), -1);
}

// The Finish page's rollout box works on the project's own release with its own key, and the
// deployment check shows what it did.
TEST_F(SigningTest, TheFinishPageHaltsASignedReleaseAndTheCheckShowsIt)
{
    const fs::path server = files.path() / "server";
    fs::create_directories(server / "files");
    NewProject("app.exe");
    AddEntry("app_01.inf", "file:", server.string() + "/");
    Finish((ManagerDir() / "app.dat").string());
    for (const char* name : {"a.bin", "b.bin"})
        WriteFile(server / "files" / name, "file");
    Open(ManagerDir() / "app.dat");
    SetUpUpdate("file:", (server / "files").string() + "/", "");

    const std::size_t messages = Messages().size();
    ClickLink(8);
    auto rollout = [&] { return Find<QLabel>("lblRollout")->text().toStdString(); };
    EXPECT_EQ(rollout(), "Rollout: 100%");
    Click("btnHalt");
    EXPECT_EQ(rollout(), "Rollout: halted at 100%");
    const sign::PublicKey pub = sign::LoadPublicKey((out / "vl.pub").string());
    EXPECT_TRUE(sign::VerifyServerFile((out / "app_01.inf").string(), (server / "files").string(), pub).manifest.rollout.halted);
    // Return in the share field sets the share; it is no Finish, which would save the project.
    auto* share = Find<QComboBox>("cbShare");
    share->setFocus();
    share->setEditText("10%");
    QTest::keyClick(share->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(rollout(), "Rollout: halted at 10%");
    EXPECT_EQ(window->CurrentPage(), 8);

    for (const char* name : {"app_01.inf", "app_01.inf.sig", "app_01.inf.ts"})
        fs::copy_file(out / name, server / name);
    auto* shown = CheckDeployment();
    ASSERT_NE(shown, nullptr);
    const QAbstractItemModel* table = shown->findChild<QTableView*>("tvDeployment")->model();
    ASSERT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->index(1, manager::DeploymentModel::kFile).data().toString().toStdString(), "app_01.inf.sig");
    EXPECT_EQ(table->index(1, manager::DeploymentModel::kDetail).data().toString().toStdString(),
              "Rollout: halted at 10%");
    EXPECT_EQ(Messages().size(), messages);
}

// An entry put on the beta channel on the Server Files page: its update is written and signed for
// beta beside the stable file's name, the channel is kept in the project file, and the Finish
// page's rollout box works on the beta file.
TEST_F(SigningTest, AnEntryOnBetaIsSignedForBetaInItsOwnFile)
{
    NewProject("app.exe");
    AddEntry("app_01.inf", "http:", "updates.example.com/app/");
    Finish((ManagerDir() / "app.dat").string());
    Open(ManagerDir() / "app.dat");
    ClickLink(7);
    auto* channel = Find<QComboBox>("cbChannel");
    channel->setEditText("beta");
    QTest::keyClick(channel->lineEdit(), Qt::Key_Return);
    SetUpUpdate("http:", "updates.example.com/app/files/", release.string() + "/");

    EXPECT_FALSE(fs::exists(out / "app_01.inf"));
    const sign::PublicKey pub = sign::LoadPublicKey((out / "vl.pub").string());
    EXPECT_EQ(sign::VerifyServerFile((out / "app_01-beta.inf").string(), release.string(), pub).manifest.channel, "beta");

    FinishAgain();
    EXPECT_EQ(deploy::ReadChannel((ManagerDir() / "app.dat").string(), "app_01.inf"), "beta");
    Open(ManagerDir() / "app.dat");
    ClickLink(7);
    EXPECT_EQ(Find<QComboBox>("cbChannel")->currentText().toStdString(), "beta");
    ClickLink(8);
    // The instructions place the beta file and list the beta update's files.
    const std::vector<std::string> lines = InstructionLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Place app_01-beta.inf in the following directory");
    }));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "   - b.bin"), lines.end());
    EXPECT_EQ(Find<QComboBox>("cbRelease")->currentText().toStdString(), "app_01-beta.inf");
    EXPECT_EQ(Find<QLabel>("lblRollout")->text().toStdString(), "Rollout: 100%");
}

}  // namespace
}  // namespace vellum::test
