#pragma once
// The deployment check on a thread of its own: the transfers block, and the manager's windows
// stay alive while hundreds of MB are fetched. What the check finds comes back to the window's
// thread as signals; a cancelled check tells nothing more from the moment it is cancelled.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "deploy/DeploymentCheck.h"

namespace vellum {
class TInfoFiles;
}

namespace vellum::manager {

class DeploymentJob : public QObject {
    Q_OBJECT
public:
    struct Progress {
        std::size_t files = 0;       // rows finished
        std::size_t filesTotal = 0;  // rows planned
        std::uint64_t bytes = 0;
        std::uint64_t bytesTotal = 0;
    };

    explicit DeploymentJob(QObject* parent = nullptr);
    ~DeploymentJob() override;  // cancels a running check and waits for its thread

    // Checks `entries` (copied) with `setup`, whose localFolder must not touch anything of this
    // thread. A check still running is cancelled first.
    void Start(const vellum::TInfoFiles& entries, vellum::deploy::DeploymentSetup setup);
    // Stops the running check at once for its listeners; its thread ends at the next block it
    // reads or the next tick of a transfer's wait.
    void Cancel();
    bool Running() const { return running_; }
    // No thread of this job is left, a cancelled check's included.
    bool Idle() const;
    Progress progress() const { return progress_; }

signals:
    void planned(const std::vector<vellum::deploy::DeploymentRow>& rows);
    void rowDone(std::size_t index, const vellum::deploy::DeploymentRow& row);
    void progressed();
    void finished(bool cancelled);
    // The check could not be run at all (no private temporary folder, say).
    void failed(const std::string& reason);

private:
    struct Run;
    class Observer;

    void Post(const std::shared_ptr<Run>& run, std::function<void()> step);
    void JoinEnded();

    std::shared_ptr<Run> run_;
    bool running_ = false;
    Progress progress_;
    std::vector<std::pair<std::shared_ptr<Run>, std::thread>> threads_;
};

}  // namespace vellum::manager
