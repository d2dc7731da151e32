// The entry point of the network module that the manager program carries and loads on first need.
#include <type_traits>

#include "payloads/network/LinkedNetwork.h"

extern "C" __attribute__((visibility("default"))) vellum::network::Network* vellum_open_network()
{
    return &vellum::network::LinkedNetwork();
}

static_assert(std::is_same_v<decltype(vellum_open_network), vellum::network::OpenNetworkFunction>,
              "the entry point is what the program looks it up as");
