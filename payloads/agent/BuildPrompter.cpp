/*
 * Supplies no build prompter, so questions go to windows or console.
 */
#include "BuildPrompter.h"

namespace vellum::agent {

std::unique_ptr<platform::Prompter> MakeBuildPrompter() { return nullptr; }

}  // namespace vellum::agent
