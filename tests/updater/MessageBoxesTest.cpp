// The updater's message boxes are a library it carries and loads only for a box: loaded the way
// the updater loads it, from its bytes in memory, it offers the entry point the updater calls.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "platform/AtomicFile.h"
#include "platform/CarriedLibrary.h"
#include "updater/MessageBoxes.h"

namespace vellum::updater {
namespace {

TEST(UpdaterMessageBoxes, TheCarriedLibraryLoadsFromMemoryAndOffersItsEntry)
{
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(VELLUM_UPDATER_BOXES_MODULE, bytes));
    std::string error;
    void* library = platform::LoadCarriedLibrary({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                                                 "vl-boxes", RTLD_LOCAL, "the message boxes", &error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_NE(::dlsym(library, kMessageBoxesEntry), nullptr) << ::dlerror();
}

}  // namespace
}  // namespace vellum::updater
