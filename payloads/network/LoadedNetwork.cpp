// The network part of the manager program: the module it carries, loaded the first time
// something needs it.
#include <dlfcn.h>

#include <mutex>

#include "model/Errors.h"
#include "payloads/network/Network.h"
#include "platform/CarriedLibrary.h"
#include "platform/Payloads.h"

namespace vellum::network {
namespace {

// The module, loaded at most once; a failed load is tried again by the next call.
class Lazy {
public:
    Network& Get()
    {
        std::lock_guard lock(mutex_);
        if (!network_)
            network_ = Load();
        return *network_;
    }

private:
    static Network* Load()
    {
        std::string error;
        // Local: the module keeps its own copies of the code it shares with the program (it is
        // linked so that they bind inside it); it shares Qt and the C++ runtime, which are
        // loaded once for both.
        void* library = platform::LoadCarriedLibrary(platform::FindPayload("VLNETWORK", "SO"), "vellum-network",
                                                     RTLD_LOCAL, "the network module", &error);
        if (!library)
            throw VlError(error);
        auto* open = reinterpret_cast<OpenNetworkFunction*>(::dlsym(library, kOpenNetworkSymbol));
        if (!open)
            throw VlError(std::string("the network module has no entry point: ") + ::dlerror());
        return open();
    }

    std::mutex mutex_;
    Network* network_ = nullptr;
};

}  // namespace

Network& Net()
{
    static Lazy lazy;
    return lazy.Get();
}

}  // namespace vellum::network
