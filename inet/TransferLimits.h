#pragma once
// How long a transfer may take and how slow it may get before it is ended. A server decides
// how fast it answers, so neither a trickle of bytes nor a server that never finishes may hold
// the host: each transfer has a deadline, and a body slower than the floor for a whole window
// ends it.
namespace vellum {

struct TransferLimits {
    long checkTimeout = 120;   // seconds for the server information file (and its signature)
    long fileTimeout = 3600;   // seconds for each file of an update
    long lowSpeedLimit = 1024; // bytes per second a transfer must keep up ...
    long lowSpeedTime = 30;    // ... over any window of this many seconds
};

}  // namespace vellum
