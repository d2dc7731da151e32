#include "ComponentMapping.h"

#include <algorithm>

#include "engine/TtqVellum.h"
#include "model/TvlClient.h"

namespace vellum::agent {
namespace {

constexpr int kLargestBlock = 1024 * 1024;

}  // namespace

int TransferBlockSize(int configured)
{
    if (configured < kBufferSizeMin)
        return 0;
    return std::min(configured, kLargestBlock);
}

bool ConfigureComponent(TtqVellum& component, const TvlClient& client, const TInfoFile& entry, std::string* error)
{
    const auto protocol = ProtocolFromText(entry.URLPrefix);
    if (!protocol) {
        if (error)
            *error = "unknown protocol \"" + entry.URLPrefix + "\" of entry " + entry.DisplayText();
        return false;
    }
    // Where the server information file lies. The protocol sets its default port first.
    component.SetURLProtocol(*protocol);
    if (entry.Port != 0)
        component.SetPort(entry.Port);
    component.SetURLPath(entry.URL);
    component.SetURLFile(entry.FileName);
    component.SetLogin(entry.Login);
    component.SetUserName(entry.Login ? entry.UserName : std::string());
    component.SetPassword(entry.Login ? entry.Password : std::string());  // both scrambled
    component.SetFTPPassive(entry.FTPPassive);
    component.SetVersionControl(entry.VersionControl);
    component.SetVersionNumber(entry.VersionNumber);
    component.SetVersionDate(entry.VersionDate);
    component.SetCheckExpiryOnMedia(client.CheckExpiryOnMedia);

    // The product: its title names the remembered state and appears in the questions.
    const std::string title = client.AppName.empty() ? client.AppFile : client.AppName;
    component.SetHostTitle(title);
    component.SetRegistryName(title);  // whole: "Acme - Editor" and "Acme - Viewer" are two products
    component.SetUseRegistry(true);
    MessageTable& messages = component.MsgStrs();
    const std::size_t given = std::min(client.MsgStrs.size(), messages.size());
    std::copy_n(client.MsgStrs.begin(), given, messages.begin());
    // mPromptCancel: only an installation the updater marked completed is remembered as installed,
    // never one that was merely handed over.
    component.SetShowMessages(
        static_cast<TvlShowMessages>(client.ShowMessages | Bit(TvlShowMessage::mPromptCancel)));
    component.SetRunMode(client.RunMode);
    component.SetStayOnTop(client.StayOnTop);
    component.SetHideFileLocation(client.HideFileLocation);
    component.SetWarnOnCancel(client.WarnOnCancel);
    component.SetWarnOnRestart(client.WarnOnRestart);
    component.SetLogFile(client.LogFile);
    component.SetCreateBackup(client.CreateBackup);
    component.SetCheckSecurityCode(client.CheckSecurityCode);
    component.SetSecurityCode(client.SecurityCode);

    // How the server is reached.
    component.SetAccessType(client.AccessType);
    component.SetProxyServer(client.ProxyServer);
    component.SetProxyPort(client.ProxyPort);
    component.SetProxyBypass(client.ProxyBypass);
    component.SetProxyUsername(client.ProxyUsername);
    component.SetProxyPassword(client.ProxyPassword);  // scrambled
    component.SetCacheOptions(client.CacheOptions);
    component.SetInternetOptions(client.InternetOptions);
    component.SetThreadPriority(client.ThreadPriority);
    component.SetTransferBufferSize(TransferBlockSize(client.TransferBufferSize));

    // What the agent does itself: the schedule, closing and starting the product.
    component.SetSchedule(TvlSchedule::schNone);
    component.SetCloseEXE(true);
    component.SetLaunchApp(true);
    component.SetLaunchParams(kRelaunchParams);
    return true;
}

}  // namespace vellum::agent
