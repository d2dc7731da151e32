#pragma once
// The text of the VlError that `f` throws, or "(no error)": for tables of refused inputs.
#include <functional>
#include <string>

#include "model/Errors.h"

namespace vellum::test {

inline std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VlError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace vellum::test
