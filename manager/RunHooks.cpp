/*
 * Gives the shipped build the base RunHooks, whose hooks all do nothing.
 */
#include "manager/RunHooks.h"

namespace vellum::manager {

std::unique_ptr<RunHooks> MakeRunHooks() { return std::make_unique<RunHooks>(); }

}  // namespace vellum::manager
