// Loading a library vl.exe carries: its bytes reach the loader whole, whether they lie in the
// program's file (copied by the kernel) or only in memory; what is not a library is refused with
// the reason.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/CarriedLibrary.h"
#include "platform/Payloads.h"

namespace vellum::agent {
namespace {

const unsigned char kNoLibrary[] = "not a library, in the program's read-only data";

TEST(AgentCarriedLibrary, LoadedWholeFromTheProgramsFileOrFromMemory)
{
    const auto carried = platform::FindPayload("CARRIEDSAMPLE", "SO");
    ASSERT_FALSE(carried.empty());
    const std::vector<unsigned char> inMemory(carried.begin(), carried.end());
    for (const auto& bytes : {carried, std::span<const unsigned char>(inMemory)}) {
        std::string error;
        void* library = platform::LoadCarriedLibrary(bytes, "sample", RTLD_LOCAL, "the sample", &error);
        ASSERT_NE(library, nullptr) << error;
        using Sample = int();
        auto* sample = reinterpret_cast<Sample*>(::dlsym(library, "vellum_carried_sample"));
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample(), 42);
    }
}

TEST(AgentCarriedLibrary, WhatIsNoLibraryIsRefusedWithTheReason)
{
    const std::vector<unsigned char> inMemory(kNoLibrary, kNoLibrary + sizeof kNoLibrary);
    struct Case {
        const char* name;
        std::span<const unsigned char> bytes;
        const char* reason;
    } cases[] = {
        {"none", {}, "this program does not carry the test library"},
        {"in the program's file", kNoLibrary, "the test library could not be loaded: "},
        {"in memory", inMemory, "the test library could not be loaded: "},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(platform::LoadCarriedLibrary(c.bytes, "test", RTLD_LOCAL, "the test library", &error), nullptr) << c.name;
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.name << ": " << error;
    }
}

}  // namespace
}  // namespace vellum::agent
