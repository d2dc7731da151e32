#pragma once
// Small helpers of tables of refused texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/Errors.h"

namespace vellum::test {

// The text of the VlError that `f` throws, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VlError& e) {
        return e.what();
    }
    return "(no error)";
}

// `text` with the first `from` replaced by `to`; a `from` that is not there fails the test.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace vellum::test
