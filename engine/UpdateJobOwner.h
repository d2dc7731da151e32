#pragma once
// UpdateJobOwner: what the update job asks of the component it works for, besides the settings
// of each check: its events, its view, and its own state (the version it regards as installed,
// kept in the settings store). The component (TtqVellum) is the one owner; the job knows it only
// through this.
#include <memory>
#include <optional>
#include <string>

#include "engine/EngineHost.h"
#include "engine/UpdateSettings.h"
#include "model/DayAndTime.h"
#include "model/Moment.h"
#include "platform/Prompter.h"

namespace vellum {

class UpdateJob;
class UpdateView;

class UpdateJobOwner {
public:
    virtual ~UpdateJobOwner() = default;

    // The settings of a check or of the start-up tick, as the component's properties are now.
    virtual UpdateSettings Settings() const = 0;
    // The time of day of a scheduled check, asked at each tick.
    virtual TimeOfDay CheckTimeValue() const = 0;
    // Whom the job asks and tells: the prompter the component was handed.
    virtual platform::Prompter& Prompter() const = 0;
    // The host's event loop hooks (EngineHost.h) and the component's clock.
    virtual const EngineHost& Host() const = 0;
    virtual Moment Now() const = 0;
    // The job's view, made by the host's factory; nullptr when the host set none.
    virtual std::unique_ptr<UpdateView> MakeView(UpdateJob& job) const = 0;

    // The events (OnCheck, OnCheckCompleted, OnCompleted), fired when the host set them.
    virtual void CheckStarting(UpdateView* sender) = 0;
    virtual void CheckCompleted(UpdateView* sender) = 0;
    virtual void InstallCompleted(UpdateView* sender) = 0;
    // OnLaunchUpdater: false when the host stops the hand-over. The host may set how it comes
    // back in that event: `relaunch` is what it left.
    virtual bool LaunchApproved(UpdateView* sender, UpdateSettings::Relaunch& relaunch) = 0;

    // The component's state in the settings store. Adopts the version recorded there when this
    // very build wrote it.
    virtual void AdoptStoredVersion() = 0;
    // The update's version becomes the component's own (fires OnSetRegistry and stores it); what
    // the update does not give (an empty date or number) stays as it was.
    virtual void InstallVersion(UpdateView* sender, const std::string& date, const std::string& number) = 0;
    // A handed-over installation that did not complete, remembered for a while (FailedInstall.h).
    virtual void RememberFailedInstall(const std::string& number, const std::string& date, Moment now) = 0;
    virtual void ForgetFailedInstall() = 0;
    virtual std::optional<Moment> InstallRetryWait(const std::string& number, const std::string& date,
                                                   Moment now) const = 0;
};

}  // namespace vellum
