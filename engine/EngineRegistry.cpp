#include "engine/EngineRegistry.h"

#include "engine/TtqVellum.h"
#include "model/Text.h"
#include "platform/Settings.h"

namespace vellum {
namespace {


}  // namespace

std::string EngineRegistryKey(const std::string& hostTitle, const std::string& urlFile)
{
    const auto dash = hostTitle.find('-');
    const std::string title = dash == std::string::npos ? hostTitle : TrimText(hostTitle.substr(0, dash));
    const auto dot = urlFile.find('.');
    const std::string base = dot == std::string::npos ? std::string() : urlFile.substr(0, dot);
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + title + "\\Vellum\\" + base;
}

void ReadRegistryState(TtqVellum& component)
{
    if (!component.UseRegistry())
        return;
    const std::string key = EngineRegistryKey(component.HostTitle(), component.URLFile());
    if (platform::ReadSetting(key, "InstallDate") != component.VersionDate())
        return;
    if (platform::ReadSetting(key, "InstallVersion") != component.VersionNumber())
        return;
    // A value that is missing keeps the component's own.
    std::string date = platform::ReadSetting(key, "CheckedDate");
    if (!date.empty())
        component.SetVersionDate(date);
    std::string number = platform::ReadSetting(key, "CheckedVersion");
    if (!number.empty())
        component.SetVersionNumber(number);
}

void WriteRegistryState(TtqVellum& component, TfmWizard* sender, std::string date, std::string number)
{
    if (component.OnSetRegistry)
        component.OnSetRegistry(sender, date, number);
    if (!component.UseRegistry())
        return;
    const std::string key = EngineRegistryKey(component.HostTitle(), component.URLFile());
    // Failures are ignored: what was written before a failure stays written.
    if (platform::WriteSetting(key, "InstallDate", component.VersionDate()) &&
        platform::WriteSetting(key, "InstallVersion", component.VersionNumber()) &&
        platform::WriteSetting(key, "CheckedDate", date))
        platform::WriteSetting(key, "CheckedVersion", number);
}

}  // namespace vellum
