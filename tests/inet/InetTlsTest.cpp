// HTTPS: certificates are checked, and each ignore option relaxes exactly one check.
#include "InetFixture.h"

namespace vellum::test {
namespace {

// Fixture with nothing of its own.
class InetTlsTest : public InetTest {};

// Each case fetches with one option set; an option must fix only its own failure.
TEST_F(InetTlsTest, EachIgnoreOptionRelaxesOneCheck)
{
    using enum TvlInternetOption;
    // One-bit masks, ORed together for the untrusted case, which no ignore option lets through.
    const auto name = static_cast<TvlInternetOptions>(Bit(ioIgnoreCertificateInvalid));
    const auto date = static_cast<TvlInternetOptions>(Bit(ioIgnoreCertificateDateInvalid));
    auto& s = Servers();
    s.PutFile("tls.inf", "over tls");
    struct Case {
        const char* what;
        std::string url;
        int port;
        TvlInternetOptions options;
        bool ok;
    } cases[] = {
        {"valid", s.HttpsUrl(), s.HttpsPort(), 0, true},
        {"wrong name", s.HttpsWrongNameUrl(), s.HttpsWrongNamePort(), 0, false},
        {"wrong name, name ignored", s.HttpsWrongNameUrl(), s.HttpsWrongNamePort(), name, true},
        {"wrong name, date ignored", s.HttpsWrongNameUrl(), s.HttpsWrongNamePort(), date, false},
        {"expired", s.HttpsExpiredUrl(), s.HttpsExpiredPort(), 0, false},
        {"expired, date ignored", s.HttpsExpiredUrl(), s.HttpsExpiredPort(), date, true},
        {"expired, name ignored", s.HttpsExpiredUrl(), s.HttpsExpiredPort(), name, false},
        {"untrusted", s.HttpsUntrustedUrl(), s.HttpsUntrustedPort(), 0, false},
        {"untrusted, both ignored", s.HttpsUntrustedUrl(), s.HttpsUntrustedPort(),
         static_cast<TvlInternetOptions>(name | date), false},
    };
    for (const auto& c : cases) {
        // Options are written on every pass so that no case inherits the previous one's.
        Settings().internetOptions = c.options;
        EXPECT_EQ(Fetch(c.url + "/tls.inf", c.port), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(TargetBytes(), "over tls") << c.what;
        }
    }
}

// A refused certificate must fail on the first try, without asking the user and without retrying.
TEST_F(InetTlsTest, RejectedCertificateFailsAtOnceWithoutRetryOrDialog)
{
    Settings().showMessages = static_cast<TvlShowMessages>(0x7F);
    EXPECT_FALSE(Fetch(Servers().HttpsUntrustedUrl() + "/rejected.inf", Servers().HttpsUntrustedPort()));
    EXPECT_TRUE(user.asked.empty());
    // The server logged no request for the path: the transfer stopped before any HTTP request was
    // sent.
    EXPECT_TRUE(Servers().HttpLog("/rejected.inf").empty());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"INet download terminated due to error.", "Error code: 60", ""}));
    // The library's reason is kept apart from the log lines and is read through Reasons().
    EXPECT_EQ(Reasons(), std::vector<std::string>{"Reason: SSL certificate problem: self-signed certificate"});
}

}  // namespace
}  // namespace vellum::test
