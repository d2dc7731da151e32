/*
 * Builds the settings key for a component's engine state, and reads or writes that state under it.
 * The key comes from RegistryName when one is set, else from the host title. ReadRegistryState
 * adopts the checked version only when the stored install values match the running build.
 * WriteRegistryState fires OnSetRegistry before anything is stored.
 */
#include "engine/EngineRegistry.h"

#include "engine/TtqVellum.h"
#include "model/Text.h"
#include "platform/Settings.h"

namespace vellum {
namespace {

std::string KeyOf(const std::string& title, const std::string& entry)
{
    using platform::SettingsKeyPart;
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + SettingsKeyPart(title) + "\\Vellum\\" + SettingsKeyPart(entry);
}

}  // namespace

std::string EngineRegistryKey(const std::string& hostTitle, const std::string& urlFile)
{
    const auto dash = hostTitle.find('-');
    // Example: "My App - Pro" and "app.inf" give the title "My App" and the base "app"; a title
    // without a dash is used whole and untrimmed, and a URL file without a dot gives an empty
    // base.
    const std::string title = dash == std::string::npos ? hostTitle : TrimText(hostTitle.substr(0, dash));
    const auto dot = urlFile.find('.');
    return KeyOf(title, dot == std::string::npos ? std::string() : urlFile.substr(0, dot));
}

std::string EngineRegistryKeyOfName(const std::string& name, const std::string& urlFile)
{
    return KeyOf(name, urlFile);
}

std::string EngineRegistryKeyOf(const TtqVellum& component)
{
    if (!component.RegistryName().empty())
        return EngineRegistryKeyOfName(component.RegistryName(), component.URLFile());
    return EngineRegistryKey(component.HostTitle(), component.URLFile());
}

void ReadRegistryState(TtqVellum& component)
{
    if (!component.UseRegistry())
        return;
    const std::string key = EngineRegistryKeyOf(component);
    // State written by another build, or no state at all, is ignored: both install values must
    // match exactly.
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

void WriteRegistryState(TtqVellum& component, UpdateView* sender, std::string date, std::string number)
{
    if (component.OnSetRegistry)
        component.OnSetRegistry(sender, date, number);
    // OnSetRegistry has already fired, even when the store is turned off.
    if (!component.UseRegistry())
        return;
    const std::string key = EngineRegistryKeyOf(component);
    // In one write, all or nothing; a failure is ignored.
    platform::WriteSettings(key, {{"InstallDate", component.VersionDate()},
                                  {"InstallVersion", component.VersionNumber()},
                                  {"CheckedDate", date},
                                  {"CheckedVersion", number}});
}

}  // namespace vellum
