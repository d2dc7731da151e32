#pragma once
// Before the hand-over: a running copy of the product is asked to close, as the configuration's
// CloseEXE and PromptCloseEXE and the run mode say. The update goes ahead only when none is left.
#include <chrono>
#include <string>

#include "inet/Transfer.h"
#include "model/Enums.h"

namespace vellum {
class TvlClient;
}

namespace vellum::agent {

// How long a product asked to close may take.
inline constexpr std::chrono::milliseconds kCloseWait{10000};

class ProductCloser {
public:
    enum class Result {
        Clear,         // no copy runs, or CloseEXE is off: nothing was closed
        Closed,        // the running copies were asked to close, and did
        Declined,      // the user keeps the product open
        StillRunning,  // it did not close, or the run may not close it
    };

    // `executable`: the product's path; empty when the configuration names none. The question and
    // the box go through `prompter`.
    ProductCloser(const TvlClient& client, std::string executable, TvlRunMode mode, EngineLog log,
                  platform::Prompter& prompter);

    // Whether the hand-over may go ahead: no copy runs (any more), or CloseEXE is off (the
    // updater replaces files by renaming, which a running program does not hinder). Asks first when
    // PromptCloseEXE is on. A silent or hidden run never closes a running product: the user did
    // not ask for it and is not asked. Never sends SIGKILL.
    Result MakeWay();

private:
    const TvlClient& client_;
    std::string executable_;
    TvlRunMode mode_;
    EngineLog log_;
    platform::Prompter& prompter_;
};

}  // namespace vellum::agent
