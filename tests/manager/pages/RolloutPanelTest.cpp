// The Finish page's rollout box on a real signed release: a project's certified release key signs
// app_01.inf, vl.pub (the root's public key) lies in the output folder; app_02.inf is not signed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "deploy/ProjectSigning.h"
#include "deploy/ReleaseRollout.h"
#include "dialogs/GuiTestApp.h"
#include "manager/pages/FinishPage.h"
#include "manager/pages/RolloutPanel.h"
#include "model/TvlServer.h"
#include "platform/SaveModelFile.h"
#include "sign/Keys.h"
#include "sign/UpdateFolder.h"
#include "support/ScriptedPrompter.h"
#include "support/TempFolder.h"

namespace vellum::manager {
namespace {

using test::ReadFile;
using test::WriteFile;

// The fixture writes a project's key files, two update files of which only app_01.inf is signed,
// and vl.pub into out, then shows the Finish page listing both releases.
class RolloutPanelTest : public test::WithGuiApp, public ::testing::Test {
protected:
    RolloutPanelTest()
    {
        // Update files go into out and the program file into release, where SignServerFile is told
        // to find it.
        std::filesystem::create_directories(folder.path() / "out");
        std::filesystem::create_directories(folder.path() / "release");
        WriteFile(folder.path() / "release/app.bin", "the program, version 2");
        // KeyFile below derives the key file's path from the same app.dat name.
        const deploy::ProjectKeys keys = deploy::CreateProjectKeys(folder.file("app.dat"));
        sign::WritePublicKey(out + "vl.pub", keys.shipped);
        for (const char* name : {"app_01.inf", "app_02.inf"}) {
            TvlServer server;
            server.VersionNumber = "2.0";
            server.ServerFiles.Add().FileName = "app.bin";
            platform::SaveModelFile(out + name, server);
        }
        sign::SignServerFile(out + "app_01.inf", folder.file("release"), keys.key, keys.certificate);
        page.show();
        // folder.file("out") has no trailing slash, unlike the out member.
        Panel().ShowReleases({"app_01.inf", "app_02.inf"}, folder.file("out"), KeyFile());
    }

    std::string KeyFile() const { return deploy::KeyFileOf(folder.file("app.dat")); }
    RolloutPanel& Panel() { return page.Rollout(); }

    template <class W>
    W* Find(const char* name)
    {
        W* widget = page.findChild<W*>(name);
        // A missing control adds a failure naming it; the null still goes back to the caller.
        if (!widget)
            ADD_FAILURE() << "no control " << name;
        return widget;
    }
    std::string Shown() { return Find<QLabel>("lblRollout")->text().toStdString(); }
    std::string HaltCaption() { return Find<QPushButton>("btnHalt")->text().toStdString(); }
    bool Changeable()
    {
        // Changing a share is offered only when the set button, the halt button and the share box
        // are all enabled.
        return Find<QPushButton>("btnSetShare")->isEnabled() && Find<QPushButton>("btnHalt")->isEnabled() &&
               Find<QComboBox>("cbShare")->isEnabled();
    }
    void SetShare(const std::string& text)
    {
        // Types into the editable share box, then clicks Set as a user would.
        Find<QComboBox>("cbShare")->setEditText(QString::fromStdString(text));
        QTest::mouseClick(Find<QPushButton>("btnSetShare"), Qt::LeftButton);
    }
    // The rollout the signature file says, verified as users' copies verify it.
    sign::Rollout Signed() { return deploy::ReadRollout(out + "app_01.inf", out + "vl.pub").rollout; }

    test::TempFolder folder;
    // Built from folder, which is declared before it; the trailing slash lets file names be
    // appended directly.
    std::string out = folder.file("out") + "/";
    test::ScriptedPrompter prompter;
    // Declared after prompter, which it takes.
    FinishPage page{prompter};
};

TEST_F(RolloutPanelTest, ASharePickedOrTypedIsSignedIntoTheRelease)
{
    EXPECT_EQ(Shown(), "Rollout: 100%");
    EXPECT_EQ(Find<QComboBox>("cbShare")->currentText().toStdString(), "100%");
    EXPECT_TRUE(Changeable());

    // The typical steps are in the list.
    Find<QComboBox>("cbShare")->setCurrentIndex(0);
    // Index 0 is 1%, signed as 100 hundredths of a percent.
    QTest::mouseClick(Find<QPushButton>("btnSetShare"), Qt::LeftButton);
    EXPECT_EQ(Shown(), "Rollout: 1%");
    EXPECT_EQ(Signed(), (sign::Rollout{100, false}));

    // Shares below 1% are taken, down to 0.5%, or 50 units.
    SetShare("0.5%");
    EXPECT_EQ(Shown(), "Rollout: 0.5%");
    EXPECT_EQ(Signed(), (sign::Rollout{50, false}));
    // A bare number is a percentage.
    SetShare(" 10 ");
    EXPECT_EQ(Shown(), "Rollout: 10%");
    EXPECT_EQ(Signed(), (sign::Rollout{1000, false}));
    // No prompt for any valid share.
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(RolloutPanelTest, HaltStopsTheReleaseAtItsShareAndResumeLetsItGoOn)
{
    SetShare("10%");
    // Halting keeps the share: 10% stays 1000 units with the halt flag set.
    QTest::mouseClick(Find<QPushButton>("btnHalt"), Qt::LeftButton);
    EXPECT_EQ(Shown(), "Rollout: halted at 10%");
    // The button then reads Resume, with its mnemonic.
    EXPECT_EQ(HaltCaption(), "&Resume");
    EXPECT_EQ(Signed(), (sign::Rollout{1000, true}));

    // A share set while halted keeps the halt.
    SetShare("50%");
    EXPECT_EQ(Signed(), (sign::Rollout{5000, true}));

    // Resume clears the flag and keeps the 50% set while halted.
    QTest::mouseClick(Find<QPushButton>("btnHalt"), Qt::LeftButton);
    EXPECT_EQ(Shown(), "Rollout: 50%");
    EXPECT_EQ(HaltCaption(), "&Halt");
    EXPECT_EQ(Signed(), (sign::Rollout{5000, false}));
}

TEST_F(RolloutPanelTest, AShareThatIsNoneIsRefusedAndTheReleaseStaysAsItWas)
{
    SetShare("10%");
    // The signature file's bytes before the refused attempts, compared after each one.
    const std::string before = ReadFile(out + "app_01.inf.sig");
    // Over 100%, not a number, negative, empty, and finer than the 0.01% step that the units can
    // express.
    for (const char* typed : {"150%", "ten", "-5%", "", "0.001%"}) {
        SCOPED_TRACE(typed);
        prompter.asked.clear();
        SetShare(typed);
        // Each refusal raises exactly one warning.
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].kind, platform::MsgKind::Warning);
        EXPECT_NE(prompter.asked[0].text.find("is not a rollout share"), std::string::npos) << prompter.asked[0].text;
        EXPECT_EQ(ReadFile(out + "app_01.inf.sig"), before);
        // The label still shows the last accepted share.
        EXPECT_EQ(Shown(), "Rollout: 10%");
    }
}

TEST_F(RolloutPanelTest, AnUnsignedUpdateOrAProjectWithoutItsKeyOffersNoChange)
{
    // Index 1 is app_02.inf, which was never signed.
    Find<QComboBox>("cbRelease")->setCurrentIndex(1);
    // rfind from position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(Shown().rfind("Not signed", 0), 0u) << Shown();
    EXPECT_FALSE(Changeable());
    Find<QComboBox>("cbRelease")->setCurrentIndex(0);
    EXPECT_EQ(Shown(), "Rollout: 100%");
    EXPECT_TRUE(Changeable());

    // Shown, but without the project's key nothing can sign it again.
    Panel().ShowReleases({"app_01.inf"}, folder.file("out"), "");
    EXPECT_EQ(Shown(), "Rollout: 100%");
    EXPECT_FALSE(Changeable());

    // With no releases the release box is disabled too.
    Panel().ShowReleases({}, folder.file("out"), KeyFile());
    EXPECT_FALSE(Find<QComboBox>("cbRelease")->isEnabled());
    EXPECT_FALSE(Changeable());
}

TEST_F(RolloutPanelTest, AKeyThatDidNotSignTheReleaseChangesNothing)
{
    const std::string otherKey = folder.file("other.key");
    // A fresh key with no tie to the project.
    sign::WritePrivateKey(otherKey, sign::GenerateKey());
    Panel().ShowReleases({"app_01.inf"}, folder.file("out"), otherKey);
    const std::string before = ReadFile(out + "app_01.inf.sig");
    // Halt tries to sign again with that key; it gives one error and leaves the signature file as
    // it was.
    QTest::mouseClick(Find<QPushButton>("btnHalt"), Qt::LeftButton);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(prompter.asked[0].text.rfind("The rollout of app_01.inf is unchanged: ", 0), 0u) << prompter.asked[0].text;
    EXPECT_EQ(ReadFile(out + "app_01.inf.sig"), before);
    EXPECT_EQ(Shown(), "Rollout: 100%");
}

// A signature that does not hold for vl.pub (here: a release signed by a key the root never
// certified) is not read: its share is unknown and cannot be changed from here.
TEST_F(RolloutPanelTest, ASignatureThatDoesNotVerifyShowsWhy)
{
    // Signs app_01.inf again with a fresh key that has no certificate; Refresh then rereads it
    // through vl.pub.
    sign::SignServerFile(out + "app_01.inf", folder.file("release"), sign::GenerateKey());
    Panel().Refresh();
    EXPECT_EQ(Shown().rfind("rollout not known: ", 0), 0u) << Shown();
    EXPECT_FALSE(Changeable());
}

}  // namespace
}  // namespace vellum::manager
