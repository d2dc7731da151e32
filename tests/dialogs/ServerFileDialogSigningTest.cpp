// The server file dialog of a project that signs: the Local Folder field, and Finish writing the
// signature beside the server information file, or refusing when the files are not there.
#include <sys/stat.h>

#include "dialogs/ServerFileDialogFixture.h"
#include "sign/Certificate.h"
#include "sign/Keys.h"
#include "sign/UpdateFolder.h"
#include "tools/RunVlstream.h"

namespace vellum::dialogs {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// A key pair in the folder, and the update's files app.bin and lib/core.dll in release/.
class ServerFileDialogSigningTest : public ServerFileDialogTest {
protected:
    void SetUp() override
    {
        const sign::PrivateKey key = sign::GenerateKey();
        sign::WritePrivateKey(keyFile, key);
        sign::WritePublicKey(pubFile, sign::PublicKeyOf(key));
        fs::create_directories(folder.path() / "release/lib");
        WriteFile(folder.path() / "release/app.bin", "the program");
        WriteFile(folder.path() / "release/lib/core.dll", "the library");
        target.keyFile = keyFile;
        target.keepLocalFolder = [this](const std::string& kept) { keptFolder = kept; };
    }

    std::string Signature() const { return sign::SignaturePath(FilePath()); }
    test::Result Verify(const std::string& files) const
    {
        return test::Vlstream(folder, {"verify", "--pub", pubFile, FilePath(), files});
    }

    std::string keyFile = folder.file("app.key");
    std::string pubFile = folder.file("vl.pub");
    std::string release = folder.file("release") + "/";
    std::optional<std::string> keptFolder;
};

TEST_F(ServerFileDialogSigningTest, FinishSignsTheUpdateFromItsLocalFolder)
{
    Open();
    Edit("eLocalFolder")->setText(QString::fromStdString(release));
    ToOptionsPage({"app.bin", "lib\\core.dll"});
    ASSERT_TRUE(dialog.Finish()) << testing::PrintToString(Messages());

    const test::Result verified = Verify(release);
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(keptFolder, release);
    EXPECT_TRUE(Messages().empty());

    // The signature holds the files' bytes: a file changed afterwards no longer verifies.
    WriteFile(folder.path() / "release/app.bin", "another program");
    EXPECT_EQ(Verify(release).exitCode, 1);
}

// With the project file named, Finish also records the release and makes its patches; when it
// cannot, the update stays signed and the publisher is told that users fetch whole files.
TEST_F(ServerFileDialogSigningTest, FinishRecordsTheReleaseOrSaysWhyNot)
{
    WriteFile(folder.path() / "release/app.bin", std::string(5000, 'p'));  // compresses
    const std::string project = folder.file("app.dat");
    target.projectFile = project;
    for (const char* kept : {"many", "2"}) {
        SCOPED_TRACE(kept);
        WriteFile(project, std::string("[Signing]\nOn=1\nKeptReleases=") + kept + "\n");
        prompter.asked.clear();
        Open();
        Edit("eLocalFolder")->setText(QString::fromStdString(release));
        ToOptionsPage({"app.bin", "lib\\core.dll"});
        ASSERT_TRUE(dialog.Finish()) << testing::PrintToString(Messages());
        EXPECT_EQ(Verify(release).exitCode, 0);
        const bool made = std::string(kept) == "2";
        EXPECT_EQ(fs::exists(FilePath() + ".patches"), made);
        EXPECT_EQ(fs::exists(folder.path() / "releases" / fs::path(FilePath()).filename()), made);
        if (made) {
            EXPECT_TRUE(Messages().empty()) << testing::PrintToString(Messages());
            EXPECT_TRUE(fs::exists(folder.path() / "release/app.bin.zst"));
            continue;
        }
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(Messages()[0].find("The update is signed, but its patches could not be made: KeptReleases=many"),
                  std::string::npos)
            << Messages()[0];
    }
}

// With a certificate beside the key, the signature carries it: it verifies from the root's key,
// and a certificate of another key refuses Finish before anything is written.
TEST_F(ServerFileDialogSigningTest, TheKeysCertificateTravelsWithTheSignature)
{
    const sign::PrivateKey root = sign::GenerateKey();
    const std::string rootPub = folder.file("root.pub");
    sign::WritePublicKey(rootPub, sign::PublicKeyOf(root));
    WriteFile(keyFile + ".cert",
              sign::CertifyReleaseKey(sign::LoadPublicKey(pubFile), 4, "2099-01-01", root));
    Open();
    Edit("eLocalFolder")->setText(QString::fromStdString(release));
    ToOptionsPage({"app.bin", "lib\\core.dll"});
    ASSERT_TRUE(dialog.Finish()) << testing::PrintToString(Messages());
    const test::Result verified = test::Vlstream(folder, {"verify", "--pub", rootPub, FilePath(), release});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_NE(verified.out.find("certificate 4"), std::string::npos) << verified.out;

    fs::remove(Signature());
    WriteFile(keyFile + ".cert",
              sign::CertifyReleaseKey(sign::PublicKeyOf(sign::GenerateKey()), 4, "2099-01-01", root));
    prompter.asked.clear();
    Open();
    Edit("eLocalFolder")->setText(QString::fromStdString(release));
    ToOptionsPage({"app.bin", "lib\\core.dll"});
    EXPECT_FALSE(dialog.Finish());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("The certificate is not one of this release key"), std::string::npos) << Messages()[0];
    EXPECT_FALSE(fs::exists(Signature()));
}

TEST_F(ServerFileDialogSigningTest, AMissingFileRefusesFinishAndWritesNothing)
{
    struct Case {
        const char* what;
        std::string localFolder;
        const char* message;  // a part of the refusal
    };
    // The list keeps a sub-folder with "/", whichever separator was typed.
    const Case cases[] = {
        {"a listed file is not there", release, "lib/core.dll is missing in the local folder"},
        {"no local folder", "", "Enter the Local Folder"},
        {"the folder is another one", folder.file("elsewhere"), "app.bin is missing in the local folder"},
    };
    fs::remove(folder.path() / "release/lib/core.dll");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.asked.clear();
        keptFolder.reset();
        Open();
        Edit("eLocalFolder")->setText(QString::fromStdString(c.localFolder));
        ToOptionsPage({"app.bin", "lib\\core.dll"});
        EXPECT_FALSE(dialog.Finish());
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(Messages()[0].find(c.message), std::string::npos) << Messages()[0];
        // Nothing written, nothing kept; the dialog stays on its last page with Finish.
        EXPECT_FALSE(fs::exists(FilePath()));
        EXPECT_FALSE(fs::exists(Signature()));
        EXPECT_FALSE(keptFolder);
        EXPECT_EQ(Button("btnNext")->text(), TfmSFiles::kFinishCaption);
        EXPECT_TRUE(Button("btnNext")->isEnabled());
    }
}

TEST_F(ServerFileDialogSigningTest, TheLocalFolderFollowsTheProtocolAndMethod)
{
    struct Case {
        const char* protocol;  // the Update File Path list's text
        int method;            // cbUpdateMethod
        bool ownFolder;        // the field takes its own folder
    };
    const Case cases[] = {
        {" http:", 0, true}, {" ftp:", 1, true}, {" file:", 0, false}, {" http:", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " method " + std::to_string(c.method));
        Open();
        List("cbUpdateMethod")->setCurrentIndex(c.method);
        List("cbLocation1")->setCurrentText(c.protocol);
        EXPECT_EQ(Edit("eLocalFolder")->isEnabled(), c.ownFolder);
        EXPECT_EQ(Button("btnLocalFolder")->isEnabled(), c.ownFolder);
    }
}

TEST_F(ServerFileDialogSigningTest, AFileServerPathIsTheLocalFolder)
{
    Open();
    List("cbLocation1")->setCurrentText(" file:");
    Edit("tEdit3")->setText(QString::fromStdString(release));
    Edit("eLocalFolder")->setText(QString::fromStdString(folder.file("not-this-one")));
    ToOptionsPage({"app.bin"});
    ASSERT_TRUE(dialog.Finish()) << testing::PrintToString(Messages());
    EXPECT_EQ(Verify(release).exitCode, 0);
    EXPECT_EQ(keptFolder, "");
}

TEST_F(ServerFileDialogSigningTest, WithoutAKeyOrForARedirectionNothingIsSigned)
{
    struct Case {
        const char* what;
        bool key;
        int method;
    };
    const Case cases[] = {{"no key", false, 0}, {"a redirection", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target.keyFile = c.key ? keyFile : "";
        Open();
        List("cbUpdateMethod")->setCurrentIndex(c.method);
        ToOptionsPage({"http://www.example.com/news.html"});
        ASSERT_TRUE(dialog.Finish()) << testing::PrintToString(Messages());
        EXPECT_TRUE(fs::exists(FilePath()));
        EXPECT_FALSE(fs::exists(Signature()));
        fs::remove(FilePath());
    }
}

TEST_F(ServerFileDialogSigningTest, AnOpeningShowsTheKeptFolderAndANewOneClearsIt)
{
    target.localFolder = release;
    Open();
    EXPECT_EQ(Edit("eLocalFolder")->text().toStdString(), release);
    target.localFolder.clear();
    Open();
    EXPECT_EQ(Edit("eLocalFolder")->text().toStdString(), "");
}

}  // namespace
}  // namespace vellum::dialogs
