#include "manager/pages/DeploymentJob.h"

#include <QMetaObject>
#include <atomic>
#include <exception>

#include "model/TvlClient.h"
#include "payloads/network/Network.h"

namespace vellum::manager {

using vellum::deploy::DeploymentRow;

// One check: its own copy of the entries, its cancel switch and whether its thread has ended.
struct DeploymentJob::Run {
    TvlClient client;
    vellum::deploy::DeploymentSetup setup;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> progressPosted{false};  // one progress report at a time waits for the window
    std::atomic<std::uint64_t> bytes{0};
};

// Runs on the check's thread: hands each finding over to the job's thread.
class DeploymentJob::Observer : public vellum::deploy::DeploymentObserver {
public:
    Observer(DeploymentJob& job, std::shared_ptr<Run> run) : job_(job), run_(std::move(run)) {}

    void Planned(const std::vector<DeploymentRow>& rows, std::uint64_t bytes) override
    {
        job_.Post(run_, [job = &job_, rows, bytes] {
            job->progress_ = {0, rows.size(), 0, bytes};
            emit job->planned(rows);
            emit job->progressed();
        });
    }
    void Progress(std::uint64_t bytes) override
    {
        run_->bytes = bytes;
        // Blocks come far more often than a window repaints: the reports wait for each other.
        if (run_->progressPosted.exchange(true))
            return;
        job_.Post(run_, [job = &job_, run = run_] {
            run->progressPosted = false;
            job->progress_.bytes = run->bytes;
            emit job->progressed();
        });
    }
    void RowDone(std::size_t index, const DeploymentRow& row) override
    {
        job_.Post(run_, [job = &job_, run = run_, index, row] {
            job->progress_.files = index + 1;
            job->progress_.bytes = run->bytes;
            emit job->rowDone(index, row);
            emit job->progressed();
        });
    }
    bool Cancelled() override { return run_->cancelled; }

private:
    DeploymentJob& job_;
    std::shared_ptr<Run> run_;
};

DeploymentJob::DeploymentJob(QObject* parent) : QObject(parent) {}

DeploymentJob::~DeploymentJob()
{
    if (run_)
        run_->cancelled = true;
    for (auto& [run, thread] : threads_)
        thread.join();
}

void DeploymentJob::Start(const TInfoFiles& entries, vellum::deploy::DeploymentSetup setup)
{
    // Loaded here, on the window's thread, before a running check is stopped: a network part that
    // cannot be loaded is an error of this call.
    vellum::network::Network& network = vellum::network::Net();
    Cancel();
    JoinEnded();
    auto run = std::make_shared<Run>();
    run->client.InfoFiles = entries;
    run->setup = std::move(setup);
    run_ = run;
    running_ = true;
    progress_ = {};
    threads_.emplace_back(run, std::thread([this, run, &network] {
        Observer observer(*this, run);
        try {
            network.CheckDeployment(run->client.InfoFiles, run->setup, observer);
            Post(run, [this] {
                running_ = false;
                emit finished(false);
            });
        } catch (const std::exception& e) {
            Post(run, [this, reason = std::string(e.what())] {
                running_ = false;
                emit failed(reason);
            });
        }
        run->ended = true;
    }));
}

void DeploymentJob::Cancel()
{
    if (!running_)
        return;
    run_->cancelled = true;
    run_.reset();
    running_ = false;
    emit finished(true);
}

// Steps of a cancelled or replaced check are dropped: they arrive after the window has moved on.
void DeploymentJob::Post(const std::shared_ptr<Run>& run, std::function<void()> step)
{
    QMetaObject::invokeMethod(
        this,
        [this, weak = std::weak_ptr<Run>(run), step = std::move(step)] {
            const auto current = weak.lock();
            if (current && current == run_ && !current->cancelled)
                step();
        },
        Qt::QueuedConnection);
}

bool DeploymentJob::Idle() const
{
    for (const auto& [run, thread] : threads_)
        if (!run->ended)
            return false;
    return true;
}

void DeploymentJob::JoinEnded()
{
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->first->ended) {
            it->second.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vellum::manager
