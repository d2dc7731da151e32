/*
 * Checks FindPayload against tests/platform/data/sample.bin, which must be embedded under the name
 * SAMPLE and the type BIN. Lookups ignore case, and an unknown name or type gives an empty result.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Payloads.h"
#include "support/TempFolder.h"

namespace vellum::platform {

TEST(Payloads, FindsTheEmbeddedBytesByNameAndTypeInAnyCase)
{
    std::string expected = test::ReadFile(std::string(VELLUM_SOURCE_DIR) + "/tests/platform/data/sample.bin");
    for (auto [name, type] : {std::pair{"SAMPLE", "BIN"}, {"sample", "bin"}}) {
        auto bytes = FindPayload(name, type);
        ASSERT_EQ(std::string(bytes.begin(), bytes.end()), expected) << name;
    }
}

TEST(Payloads, UnknownNameOrTypeGivesNothing)
{
    EXPECT_TRUE(FindPayload("SAMPLE", "EXE").empty());
    EXPECT_TRUE(FindPayload("VLEXE", "BIN").empty());
}

}  // namespace vellum::platform
