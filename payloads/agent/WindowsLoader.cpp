// Loading the library of the agent's windows that vl.exe carries as a payload.
#include <dlfcn.h>

#include "AgentWindows.h"
#include "platform/CarriedLibrary.h"
#include "platform/Payloads.h"

namespace vellum::agent {

std::unique_ptr<AgentWindows> LoadWindows(int& argc, char** argv, std::string* error)
{
    // Local: its symbols are its own; it takes the engine's from the agent's library, loaded global.
    void* library = platform::LoadCarriedLibrary(platform::FindPayload("VLWINDOWS", "SO"), "vl-windows", RTLD_LOCAL,
                                       "the windows", error);
    if (!library)
        return nullptr;
    auto* open = reinterpret_cast<OpenWindowsFunction*>(::dlsym(library, kOpenWindowsSymbol));
    if (!open) {
        *error = std::string("the windows library has no entry point: ") + ::dlerror();
        return nullptr;
    }
    return std::unique_ptr<AgentWindows>(open(argc, argv));
}

}  // namespace vellum::agent
