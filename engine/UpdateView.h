#pragma once
// What an update job shows while it runs, and the one control the user has over it (Cancel).
// The job works without one: in hidden mode, and in programs without widgets, there is none.
// The wizard (wizard/Wizard.h) is the view of programs with widgets.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vellum {

class UpdateJob;

class UpdateView {
public:
    virtual ~UpdateView() = default;

    virtual void ShowView() = 0;
    virtual void HideView() = 0;
    virtual bool ViewVisible() const = 0;

    // The settings a check applies before it starts: the window stays on top of others, and the
    // Cancel button is enabled (not in silent mode).
    virtual void ApplyCheckSettings(bool stayOnTop, bool cancelEnabled) = 0;
    virtual void SetCancelCaption(const std::string& caption) = 0;

    // A file begins: the source it comes from (a URL or a path).
    virtual void ShowFileStart(const std::string& source) = 0;
    // Once per block of a transfer or copy: bytes so far, the expected total (0 when unknown), the
    // tick (platform::TickCount) at which the file began.
    virtual void ShowProgress(std::int64_t done, std::int64_t total, std::uint64_t start) = 0;
    // The progress of the files about to be fetched starts from nothing.
    virtual void ResetProgress() = 0;

    // Opens a web address when the system's opener program is not there; false when it cannot.
    virtual bool OpenAddress(const std::string& /*address*/) { return false; }
};

// Makes the view of a job; the host installs one on its component (see TtqVellum::SetViewFactory).
using UpdateViewFactory = std::function<std::unique_ptr<UpdateView>(UpdateJob& job)>;

}  // namespace vellum
