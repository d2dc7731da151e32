#pragma once
// The nice value of a thread priority: the priority the checks of the engine and the agent run at.
// Raising it (tpHigh) needs privileges; without them the priority stays.
#include "model/Enums.h"

namespace vellum {

constexpr int NiceValueOf(TThreadPriority priority)
{
    switch (priority) {
    case TThreadPriority::tpLow:
        return 19;
    case TThreadPriority::tpNormal:
        return 0;
    case TThreadPriority::tpHigh:
        return -10;
    }
    return 0;
}

}  // namespace vellum
