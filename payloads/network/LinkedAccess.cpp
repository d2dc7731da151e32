// The network part of a program that links its libraries (the tests of the manager's pieces).
#include "payloads/network/LinkedNetwork.h"

namespace vellum::network {

Network& Net() { return LinkedNetwork(); }

}  // namespace vellum::network
