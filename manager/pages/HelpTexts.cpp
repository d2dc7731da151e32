/*
 * Holds a fixed table that pairs a control's object name with its help text, and offers two ways
 * to use it. HelpText looks up one name and returns its text as a QString. LoadHelpTexts walks the
 * same table, finds every widget of the window that carries each name and, depending on whether it
 * is a check box or a label, hands the text to the matching attach function from the dialogs help
 * bubble. Both functions read the table and neither changes it, so adding a help text means adding
 * one row and nothing else.
 */
#include "manager/pages/HelpTexts.h"

#include <QCheckBox>
#include <QLabel>
#include <QWidget>

#include "dialogs/EntryHelpTexts.h"
#include "dialogs/HelpBubble.h"

namespace vellum::manager {

namespace {

// One row of the table: a control's object name and the text shown for it. Both are plain
// character pointers with static lifetime, taken from string literals or from the dialogs::help
// constants, so a row never owns or frees its strings.
struct Help {
    // Compared exactly, case included, with QObject::objectName. A row whose name no widget
    // carries is simply never matched.
    const char* control;
    // UTF-8 text in which line breaks are written as \r. It is converted to a QString anew on each
    // lookup.
    const char* text;
};

// Every label and check box of the main window that explains itself, in page order.
constexpr Help kHelp[] = {
    // Start
    {"lblStart",
     "Select whether you want to start a new project or open an\rexisting project.\r\rStart a new project\r"
     "  - Current settings are reset to their default values.\r\rOpen an existing project\r"
     "  - Open a previously saved project for editing or updating."},
    // Product
    {"lblAppTitle",
     "Enter the commercial name of the software you want to update,\rie: Acme Inventory Manager."},
    {"lblExecName",
     "Enter the actual name of the executable, ie: inventory.exe.\rVellum needs it to launch the application after "
     "checking for\rupdates. Press the arrow button to browse for the file."},
    {"lblVersion", "This is the current version number of the\rsoftware, ie: 1.01 or 1.34c."},
    {"lblDateStamp",
     "This is the current date and time. If upgrades are to be\rdetermined by date, any update with a later date "
     "stamp\rwould be considered a valid update. Press Generate to\rcreate a consistent date-time format."},
    {"lblSecurityStamp",
     "The Security Code is automatically generated. Vellum\rcan check this code when examining update files to "
     "determine\rif the update is valid or corrupt."},
    // Agent
    {"lFiles1",
     "List of the update information files stored on the server; the\rdetails of the selected file are shown "
     "below. Several update\rfiles that each replace part of the application can be more\refficient than one that "
     "replaces everything, ie: a kiosk\rthat only needs its pricing files updated.\r\rThese files cannot be "
     "created until Product Information is\rentered on the preceding page."},
    {"lFiles2", dialogs::help::kDescription},
    {"lFiles3", dialogs::help::kLocation},
    {"lFiles4", dialogs::help::kPort},
    {"lFiles10", dialogs::help::kLogin},
    {"lFiles7", dialogs::help::kVersionControl},
    {"lFiles8", dialogs::help::kDateStamp},
    {"lFiles9", dialogs::help::kVersion},
    // Schedule
    {"lblSchedule",
     "Select when Vellum checks for updates. Daily and weekly checks\rrun at the scheduled time. When the "
     "application starts, Vellum\rchecks before launching the main application and closes itself\rif no update is "
     "found.\r\rAn application can also run Vellum itself at any time with the\rschedule set to when application "
     "starts: ...\\vl.exe\rThe parameter -c forces a No Update Found message:\r...\\vl.exe -c"},
    // Wizard Options
    {"lblMode",
     "Normal - messages are shown and Vellum waits for the user.\rSilent - progress is shown, but the user cannot "
     "cancel or\rinteract.\rHidden - everything runs in the background, nothing is shown."},
    {"lblAccessType",
     "Preconfig - use the connection settings of the client computer's\rInternet Explorer. Best when the set-up of "
     "the client computers\rcannot be foreseen.\rDirect - connect directly, without a proxy.\rProxy - connect "
     "through the proxy server entered below."},
    {"cbHideLocation", "Vellum will not show the source and destination locations\rduring an update."},
    {"cbStayOnTop", "Force the Vellum Wizard to remain on top of all other windows."},
    {"cbCloseEXE",
     "Vellum will close the application being updated if it is open.\rThis matters when the main application itself "
     "is replaced,\rbecause Windows does not replace an open file."},
    {"cbPromptClose",
     "Vellum will ask the user before closing the open main\rapplication. Otherwise all open instances are closed."},
    {"cbLaunchApp", "Vellum will automatically launch the main application after checking for updates."},
    {"cbCheckSecurity",
     "If checked, Vellum will confirm that the Security Code of the\rupdate file and client file matche before "
     "updating. If a match is\rnot found, Vellum will not perform the update and will advise\rthe status in the log "
     "file (if the create log file option is selected)."},
    {"cbWarnCancel", "Vellum will warn the user before cancelling the update\rwhen Cancel is pressed."},
    {"cbWarnRestart", "If checked, Vellum will warn the user before restarting the application."},
    {"cbCreateBackup",
     "Vellum will back up every file it replaces with the Self Upgrade\rmethod (chosen for each server update). An "
     "external setup\rprogram has to make its own backups."},
    {"cbLogFile", "Vellum will write a status log, which helps to trace problems."},
    {"cbTrayIcon",
     "Vellum will show a tray icon while it runs in the background,\rwith information and an easy way to close it."},
    {"lblLaunchParams",
     "Enter any parameters required when the main application is launched.\rIf you are not sure what should be put "
     "here, then it should be left blank."},
    {"cbMsgPromptUpdate",
     "Vellum will ask the user when an update is found.\rOtherwise the update starts at once."},
    {"cbMsgReprompt",
     "After the user cancelled an update, Vellum will ask again\rat the next check that finds the same update."},
    {"cbMsgConnLost", "Vellum will advise the user if the internet connection\ris lost during a download."},
    {"cbMsgUnreachable", "Vellum will advise the user if the host server cannot be reached."},
    {"cbMsgNoFile", "Vellum will advise the user if the server file cannot be found."},
    {"cbMsgNoUpdate",
     "Vellum will advise the user if no update is found. Best left\roff for automatic checks, because Vellum would "
     "wait for the\ruser before launching the main application. An application\rthat checks from within should "
     "call Vellum with -c instead:\r...\\vl.exe -c"},
    {"cbMsgPassword",
     "Vellum will ask for a user name and password when none was\rgiven, for password protected web sites and proxy "
     "servers\rthat require a login."},
    {"lblProxyServer", "Enter the address of the proxy server,\rie: proxy.example.com or 192.168.0.1."},
    {"lblProxyPort", "Enter the port number of the proxy server. Default value is 8080."},
    {"lblProxyBypass", "Enter the IP address of websites to bypass using the proxy server\rwhen connecting."},
    {"lblProxyUserName", "If required, enter the User Name needed to log into the proxy server."},
    {"lblProxyPassword", "If required, enter the Password needed to log into the proxy server."},
    // Internet Options
    {"cbInternet1",
     "Disables checking of SSL/PCT-based certificates returned\rfrom the server against the host name given in the "
     "request.\rOtherwise host names must match, following simple wildcard rules."},
    {"cbInternet2", "Disables checking of SSL/PCT-based certificates\rfor proper validity dates."},
    {"cbInternet3",
     "Uses secure transaction semantics (SSL/PCT). Only meaningful\rfor HTTPS requests: set by default for HTTPS, "
     "off for HTTP."},
    {"cbInternet4", "Allows redirects from HTTPS to HTTP URLs without notice."},
    {"cbInternet5", "Allows redirects from HTTP to HTTPS URLs without notice."},
    {"cbInternet6",
     "Uses keep-alive semantics for the connection, if available.\rRequired for some kinds of authentication."},
    {"cbInternet7", "Does not attempt authentication automatically."},
    {"cbInternet8", "Does not automatically handle redirection requests from server."},
    {"cbInternet9", "Does not add cookie headers to requests, nor store\rcookies from replies."},
    {"cbCache1", "Always downloads from the origin server, never from the cache."},
    {"cbCache2",
     "Reloads the file when the server returned neither an expiry\rtime nor a last-modified time."},
    {"cbCache3", "Reloads HTTP resources that changed since the last download."},
    {"cbCache4", "The request is resolved by the origin server, even when\ra proxy holds a cached copy."},
    {"cbCache5", "Does not add the returned entity to the cache."},
    {"cbCache6", "Causes a temporary file to be created if the file cannot be cached."},
    {"cbCache7",
     "Returns the cached copy when the network request fails because\rthe connection was reset or could not be made."},
    {"lblAutoXDelay",
     "The time in milliseconds that Vellum waits before checking for\rupdates if schedule is set to when Application "
     "starts."},
    {"lblThreadPriority",
     "Priority of Vellum compared with other processes. Normally\rNormal; Low runs it only when the others are idle; "
     "High may\rtax the system's resources."},
    // Custom Messages
    {"lblEditMessages",
     "Allows you to customize the Vellum Wizard messages. You can also\rprovide your own translations here. Note: the "
     "text %d and %s are used\ras placeholders for dynamically loaded content and should not be removed."},
    // Server Files
    {"lblServerFiles",
     "Setup for the update information files stored on the server.\rFiles must first be created in the Client - Agent "
     "section."},
    {"lUpdateMethod",
     "Update method used for this particular update, ie: Self Update,\rExternal Setup or Redirect to URL. Click on "
     "Setup to change."},
    {"lblFileDir", "Directory where the update files are stored on the\rserver. Click on Setup to change."},
    {"lDateStamp", "Date and time stamp for this update. Click on Setup to change."},
    {"lVersion", "Version stamp for this update. Click on Setup to change."},
    {"lblUpdateFiles",
     "List of files required for the update. Click on Setup to\radd, delete or change required files."},
    // Options
    {"cbHelpBubble", "Turns this helpful hint on or off."},
    {"cbCheckUpdates", "Checks if a new version of Vellum is available when\rthe application starts."},
};

}  // namespace

// Does a linear search over the whole table, so a lookup costs one comparison per row in the worst
// case.
QString HelpText(const QString& objectName)
{
    // The loop returns at the first match, so if a name appeared twice, the earlier row would win.
    for (const Help& help : kHelp)
        if (objectName == QLatin1String(help.control))
            return QString::fromUtf8(help.text);
    // An unknown name gives a default-constructed, empty QString rather than an error, which
    // callers can detect with isEmpty().
    return {};
}

// For each row, every widget below `window` with that object name is visited, not only the first.
// Two controls that share a name therefore get the same help. Controls named in no row, and
// widgets that are neither check boxes nor labels, are left alone.
void LoadHelpTexts(QWidget* window)
{
    // The outer loop runs over rows and the inner one over matching widgets, so help is attached
    // in table order, page by page.
    for (const Help& help : kHelp) {
        // The dialogs may be children of the window; their controls have help of their own.
        for (QWidget* widget : window->findChildren<QWidget*>(QLatin1String(help.control))) {
            // QWidget::window() returns the top-level widget a control lives in. A control inside
            // a dialog parented to this window reports the dialog as its window, so it is skipped
            // here even when its name matches a row. Comparing with window->window() rather than
            // with `window` itself keeps this working when `window` is not top-level.
            if (widget->window() != window->window())
                continue;
            // The check-box test picks the check-box variant of the attach call. Anything of
            // neither type, such as a line edit that happens to share a name, receives nothing.
            if (auto* box = qobject_cast<QCheckBox*>(widget))
                dialogs::AttachCheckBoxHelp(box, QString::fromUtf8(help.text));
            else if (auto* label = qobject_cast<QLabel*>(widget))
                dialogs::AttachLabelHelp(label, QString::fromUtf8(help.text));
        }
    }
}

}  // namespace vellum::manager
