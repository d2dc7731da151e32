// The update job without a view: hidden mode never asks the host's factory for one, a program
// that installs no factory runs the same update, and the events then have no sender.
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"

namespace vellum::test {
namespace {

namespace fs = std::filesystem;

using JobTest = EngineTest;

TEST_F(JobTest, AViewIsMadeOnlyOutsideHiddenModeAndOnlyByTheHostsFactory)
{
    struct Case {
        const char* name;
        TvlRunMode mode;
        bool factory;
        int viewsMade;
    };
    const Case cases[] = {
        {"hidden, with a factory", TvlRunMode::rmHide, true, 0},
        {"normal, without a factory", TvlRunMode::rmNormal, false, 0},
        {"normal, with a factory", TvlRunMode::rmNormal, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = std::make_unique<TtqVellum>();
        engine->SetPrompter(prompter);
        int made = 0;
        if (c.factory)
            engine->SetViewFactory([&made](UpdateJob& job) {
                ++made;
                return std::make_unique<TfmWizard>(job);
            });
        engine->SetSchedule(TvlSchedule::schNone);
        engine->SetRunMode(c.mode);
        engine->SetShowMessages(0);
        engine->SetWarnOnRestart(false);
        std::vector<UpdateView*> senders;
        engine->OnCheck = [&senders](UpdateView* sender) { senders.push_back(sender); };
        engine->OnLaunchUpdater = [&senders](UpdateView* sender, bool& launch) {
            senders.push_back(sender);
            launch = false;
        };
        UseFileProtocol();
        WriteServer("1.02.00", {{"a.bin", std::string(100000, 'a')}});
        fs::remove(InfoPath());

        engine->CheckForUpdate(false);
        EXPECT_TRUE(fs::exists(InfoPath())) << "the update went through";
        EXPECT_EQ(made, c.viewsMade);
        EXPECT_EQ(Job().ExistingView() != nullptr, c.viewsMade > 0);
        // The events' sender is the view, if there is one.
        EXPECT_EQ(senders, (std::vector<UpdateView*>{Job().ExistingView(), Job().ExistingView()}));
    }
}

}  // namespace
}  // namespace vellum::test
