// Figures of the update engine, printed for the issue notes:
//  1. a check that finds no newer version (HTTP, nginx on 127.0.0.1), against curl fetching the
//     same server information file, in pairs in alternating order;
//  2. a full self-update of two 50 MiB files from nginx: from the start of the check in the test
//     host to the moment the updater has started it again, unsigned and signed in pairs.
// Usage: vellum-bench-update [runs]   (default 5)
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "bench/Pairs.h"
#include "engine/TtqVellum.h"
#include "utils/Utils.h"
#include "engine/UpdateJob.h"
#include "wizard/Wizard.h"
#include "model/TvlServer.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SaveModelFile.h"
#include "platform/Settings.h"
#include "servers/TestServers.h"
#include "sign/Keys.h"
#include "sign/Manifest.h"
#include "sign/Timestamp.h"

namespace {

namespace fs = std::filesystem;
using namespace vellum;
using Clock = std::chrono::steady_clock;

using vellum::bench::Median;
using vellum::bench::RatioText;
using vellum::bench::RunPair;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string StreamOf(const TvlServer& server, const fs::path& scratch)
{
    platform::SaveModelFile(scratch / "s.inf", server);
    std::string bytes;
    platform::ReadWholeFile((scratch / "s.inf").string(), bytes);
    return bytes;
}

std::map<std::string, std::string> ReadRecord(const fs::path& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos)
            values[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return values;
}

void BenchCheck(test::TestServers& servers, const fs::path& scratch, int runs)
{
    TvlServer server;
    server.Protocol = "http:";
    server.VersionNumber = "1.01.00";
    servers.PutFile("bench/update_01.inf", StreamOf(server, scratch));

    TtqVellum engine;
    UseWizard(engine);
    engine.SetSchedule(TvlSchedule::schNone);
    engine.SetLogFile(false);
    engine.SetURLProtocol(TvlProtocol::pHTTP);
    engine.SetURLPath("127.0.0.1/bench");
    engine.SetPort(servers.HttpPort());
    engine.SetVersionNumber("1.01.00");
    engine.Job().OnCheckTimer();
    bool found = false;  // the check must really have read the file
    engine.OnCheckCompleted = [&found](UpdateView*) { found = true; };
    engine.SetVersionNumber("1.00.00");
    engine.SetShowMessages(0);
    engine.SetCloseEXE(false);
    engine.OnLaunchUpdater = [](UpdateView*, bool& launch) { launch = false; };
    engine.CheckForUpdate(false);
    if (!found) {
        std::printf("the check did not find the server information file\n");
        return;
    }
    engine.SetVersionNumber("1.01.00");

    std::vector<double> check, curl, ratios;
    const std::string url = servers.HttpUrl() + "/bench/update_01.inf";
    for (int i = 0; i < runs * 4; ++i) {
        RunPair(
            i,
            [&] {
                const auto start = Clock::now();
                engine.CheckForUpdate(false);
                check.push_back(MillisecondsSince(start));
            },
            [&] {
                const auto start = Clock::now();
                platform::RunAndWait({"/usr/bin/curl", "-s", "-o", (scratch / "curl.inf").string(), url});
                curl.push_back(MillisecondsSince(start));
            });
        ratios.push_back(check.back() / curl.back());
    }
    // The same fetches in one curl process, so that its start-up cost is spread over them.
    std::vector<std::string> many = {"/usr/bin/curl", "-s"};
    constexpr int kBatch = 50;
    for (int i = 0; i < kBatch; ++i) {
        many.push_back("-o");
        many.push_back((scratch / "curl.inf").string());
        many.push_back(url);
    }
    const auto start = Clock::now();
    platform::RunAndWait(many);
    const double perFetch = MillisecondsSince(start) / kBatch;
    std::printf("check without a newer version, %d pairs in alternating order: median %.2f ms; curl, one process "
                "per fetch: median %.2f ms; time ratio check / curl %s; curl, %d fetches in one process: %.2f ms "
                "each; check / curl-in-one-process %.2f\n",
                runs * 4, Median(check), Median(curl), RatioText(ratios).c_str(), kBatch, perFetch,
                Median(check) / perFetch);
}

// One self-update of the test host in a fresh folder, from the start of its check to the moment
// the updater has started it again (ms); nothing when it did not complete. With `publicKey`, the
// host requires the update to be signed.
std::optional<double> SelfUpdateRun(test::TestServers& servers, const fs::path& scratch, int run,
                                    const std::string& publicKey, std::size_t size)
{
    fs::remove(platform::SettingsFilePath());  // each run starts as a fresh installation
    const fs::path app = scratch / ("app" + std::to_string(run));
    fs::create_directories(app);
    fs::copy_file(VELLUM_TEST_HOST, app / "host", fs::copy_options::overwrite_existing);
    const fs::path record = scratch / ("record" + std::to_string(run) + ".txt");
    ::setenv("VELLUM_APP_DIR", (app.string() + "/").c_str(), 1);
    ::setenv("VLHOST_RECORD", record.c_str(), 1);
    ::setenv("VLHOST_PROTOCOL", "http", 1);
    ::setenv("VLHOST_PATH", "127.0.0.1/big", 1);
    ::setenv("VLHOST_PORT", std::to_string(servers.HttpPort()).c_str(), 1);
    ::setenv("VLHOST_VERSION", "1.01.00", 1);
    ::setenv("VLHOST_ANSWERS", "Yes,Ok", 1);
    ::setenv("VLHOST_PUBLIC_KEY", publicKey.c_str(), 1);
    platform::RunAndWait({(app / "host").string()});
    for (int wait = 0; wait < 600 && ReadRecord(record)["exit"] != "2"; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto values = ReadRecord(record);
    std::error_code ec;
    if (!values.count("relaunched-at") || fs::file_size(app / "two.bin", ec) != size) {
        std::printf("self-update run %d (%s) did not complete\n", run, publicKey.empty() ? "unsigned" : "signed");
        return std::nullopt;
    }
    fs::remove_all(app);
    return std::stod(values["relaunched-at"]) - std::stod(values["check-at"]);
}

// The self-update of two 50 MiB files, unsigned and signed in pairs (the order alternating), so
// that what verifying adds is measured against a run under the same conditions.
void BenchSelfUpdate(test::TestServers& servers, const fs::path& scratch, int runs)
{
    constexpr std::size_t kSize = 50u << 20;
    const std::string bytes(kSize, 'u');
    TvlServer server;
    server.Protocol = "http:";
    server.FilePath = "127.0.0.1/big/files/";
    server.Port = servers.HttpPort();
    server.VersionNumber = "1.02.00";
    server.VersionDate = "2006-11-01 10:00:00";
    for (const char* name : {"one.bin", "two.bin"}) {
        auto& file = server.ServerFiles.Add();
        file.FileName = name;
        file.FileSize = static_cast<std::int32_t>(kSize);
        servers.PutFile(std::string("big/files/") + name, bytes);
    }
    const std::string info = StreamOf(server, scratch);
    servers.PutFile("big/update_01.inf", info);
    // Signed as a release script signs it; the unsigned runs simply do not fetch the signature.
    const sign::PrivateKey key = sign::GenerateKey();
    const std::string publicKey = (scratch / "vl.pub").string();
    sign::WritePublicKey(publicKey, sign::PublicKeyOf(key));
    const sign::Digest digest = sign::DigestOf(bytes);
    const std::string signature =
        sign::SignManifest(sign::MakeManifest(server, info, [&](const std::string&) { return digest; }), key);
    servers.PutFile("big/update_01.inf.sig", signature);
    servers.PutFile("big/update_01.inf.ts",
                    sign::SignTimestamp(sign::MakeTimestamp(signature, Now(), sign::kDefaultTimestampLifetime), key));

    std::vector<double> plainRuns, signedRuns, added;
    for (int i = 0; i < runs; ++i) {
        const bool signedFirst = i % 2 == 1;
        std::optional<double> plain, verified;
        for (int step = 0; step < 2; ++step) {
            const bool withKey = (step == 0) == signedFirst;
            (withKey ? verified : plain) = SelfUpdateRun(servers, scratch, 2 * i + step, withKey ? publicKey : "", kSize);
        }
        if (!plain || !verified)
            continue;
        plainRuns.push_back(*plain);
        signedRuns.push_back(*verified);
        added.push_back(*verified - *plain);
    }
    std::printf("self-update of two 50 MiB files, check to relaunched host, over %zu pairs: unsigned median %.0f ms, "
                "signed median %.0f ms; verifying adds a median of %.0f ms (smallest %.0f, largest %.0f)\n",
                added.size(), Median(plainRuns), Median(signedRuns), Median(added),
                added.empty() ? 0.0 : *std::min_element(added.begin(), added.end()),
                added.empty() ? 0.0 : *std::max_element(added.begin(), added.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path scratch = fs::temp_directory_path() / ("vellum-bench-update-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    ::setenv("VELLUM_APP_DIR", (scratch.string() + "/").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    {
        test::TestServers servers(scratch / "servers");
        BenchCheck(servers, scratch, runs);
        BenchSelfUpdate(servers, scratch, runs);
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    fs::remove_all(GetTempDir(), ignored);
    return 0;
}
