#pragma once
// The steps of a replacement, counted so that tests can stop or fail the updater at any one of
// them: VELLUM_UPDATER_STOP_AT=<n> makes the process kill itself (SIGKILL) just before its n-th
// step, VELLUM_UPDATER_FAIL_AT=<n> makes the n-th step fail as an input/output error would.
// Neither is set outside the tests; then every step simply runs.
namespace vellum::updater {

class Steps {
public:
    Steps() = default;  // runs every step
    static Steps FromEnvironment();  // reads the two variables
    // Call right before each step. False when this step is to fail (errno is then EIO).
    bool Next();

private:
    long count_ = 0;
    long stopAt_ = 0;
    long failAt_ = 0;
};

}  // namespace vellum::updater
