// Release channels: which names are channels, and the server information file of each.
#include <gtest/gtest.h>

#include "model/Channel.h"

namespace vellum {
namespace {

TEST(Channel, EachChannelHasItsServerFileBesideTheStableOne)
{
    const struct {
        const char* file;
        const char* channel;
        const char* served;
    } cases[] = {
        {"myapp_01.inf", "beta", "myapp_01-beta.inf"},
        {"myapp_01.inf", "stable", "myapp_01.inf"},
        {"myapp_01.inf", "", "myapp_01.inf"},
        {"noext", "beta", "noext-beta"},
        {"my.app.inf", "rc_2", "my.app-rc_2.inf"},
        {"sub.d/update", "beta", "sub.d/update-beta"},   // a folder's dot is no extension
        {"sub.d\\update", "beta", "sub.d\\update-beta"},
        {".inf", "beta", ".inf-beta"},                  // nor is a leading one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.channel);
        EXPECT_EQ(ChannelServerFile(c.file, c.channel), c.served);
    }
}

TEST(Channel, ANameIsLettersDigitsDashAndUnderscoreUpTo32)
{
    for (const char* name : {"beta", "stable", "Beta-2", "rc_1", "a", "abcdefghijklmnopqrstuvwxyz012345"})
        EXPECT_TRUE(IsChannelName(name)) << name;
    for (const char* name : {"", "abcdefghijklmnopqrstuvwxyz0123456", "be ta", "beta/..", "../x", "beta.inf", "bêta",
                             "beta\n", "-\t"})
        EXPECT_FALSE(IsChannelName(name)) << name;
}

}  // namespace
}  // namespace vellum
