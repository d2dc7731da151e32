#include "manager/pages/DefaultMessages.h"

namespace vellum::manager {

const std::array<std::string, kMessageCount>& DefaultMessages()
{
    static const std::array<std::string, kMessageCount> texts{};
    return texts;
}

}  // namespace vellum::manager
