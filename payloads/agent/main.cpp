// vl.exe: the client agent. Reads the vl.inf beside its own executable and reports what it found:
// the product, the update-information entries it polls and when it checks.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "model/Enums.h"
#include "model/TvlClient.h"

namespace {

std::filesystem::path OwnFolder(const char* argv0)
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path();
}

// "hh:mm" of the time of day a date-time value carries.
std::string TimeOfDay(vellum::TDateTime moment)
{
    double day = moment - std::floor(moment);
    int minutes = static_cast<int>(std::lround(day * 24 * 60)) % (24 * 60);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}

void Report(const vellum::TvlClient& client)
{
    using vellum::ToIdent;
    std::cout << "Product: " << client.AppName << "\n"
              << "Executable: " << client.AppFile << "\n"
              << "Security code: " << client.SecurityCode << "\n";
    std::cout << "Schedule: " << ToIdent(client.Schedule);
    if (client.Schedule != vellum::TvlSchedule::schStart)
        std::cout << " at " << TimeOfDay(client.CheckTime);
    if (client.Schedule == vellum::TvlSchedule::schWeek)
        std::cout << " on " << ToIdent(client.CheckDay);
    std::cout << "\n"
              << "Mode: " << ToIdent(client.RunMode) << "\n"
              << "Entries: " << client.InfoFiles.Count() << "\n";
    for (int i = 0; i < client.InfoFiles.Count(); ++i) {
        const vellum::TInfoFile& entry = client.InfoFiles.Item(i);
        std::cout << "  " << entry.DisplayText() << ": " << entry.URLPrefix << "//" << entry.URL;
        if (entry.Port != 0)
            std::cout << " port " << entry.Port;
        std::cout << ", " << ToIdent(entry.VersionControl) << ", version " << entry.VersionNumber << ", date "
                  << entry.VersionDate << "\n";
    }
}

}  // namespace

int main(int /*argc*/, char** argv)
{
    const std::filesystem::path config = OwnFolder(argv[0]) / "vl.inf";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(config, ec)) {
        std::cerr << "vl: no client configuration at " << config.string() << "\n";
        return 1;
    }
    try {
        vellum::TvlClient client;
        client.LoadFromFile(config);
        Report(client);
    } catch (const std::exception& e) {
        std::cerr << "vl: " << config.string() << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
