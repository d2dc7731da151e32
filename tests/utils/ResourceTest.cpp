/*
 * Tests ResourceToStream: it appends the embedded "SAMPLE"/"BIN" payload after what the stream
 * already holds, and returns false for a missing resource, a null stream, and a stream whose
 * writes fail, whether it reports the failure or throws it.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "utils/UtilsResource.h"
#include "support/TempFolder.h"

namespace vellum {

TEST(ResourceToStream, AppendsThePayloadAtTheStreamPosition)
{
    // The expected bytes come from the same file in the source tree.
    const std::string payload = test::ReadFile(std::string(VELLUM_SOURCE_DIR) + "/tests/platform/data/sample.bin");
    std::ostringstream out;
    // A prefix written first shows that the payload is appended, not written from the start.
    out << "head:";
    ASSERT_TRUE(ResourceToStream("SAMPLE", "BIN", &out));
    EXPECT_EQ(out.str(), "head:" + payload);
}

TEST(ResourceToStream, FailuresAreFalse)
{
    std::ostringstream out;
    EXPECT_FALSE(ResourceToStream("VLEXE", "EXE", &out));  // this program carries no updater
    EXPECT_FALSE(ResourceToStream("SAMPLE", "BIN", nullptr));
    // A stream whose writes fail, quietly or by throwing.
    struct FullDisk : std::streambuf {
        // Every write overflows and fails: `quiet` just sets badbit, while `throwing` also throws,
        // and both must come back as false.
        int_type overflow(int_type) override { return traits_type::eof(); }
    } full;
    std::ostream quiet(&full), throwing(&full);
    throwing.exceptions(std::ios::badbit);
    EXPECT_FALSE(ResourceToStream("SAMPLE", "BIN", &quiet));
    EXPECT_FALSE(ResourceToStream("SAMPLE", "BIN", &throwing));
    // The failed calls left `out` untouched.
    EXPECT_TRUE(out.str().empty());
}

}  // namespace vellum
