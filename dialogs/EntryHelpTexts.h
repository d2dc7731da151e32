/*
 * Holds the help bubble texts for the entry fields as plain C strings. Each "\r" is a line break
 * that the help bubble's line splitting keeps, and lines are not wrapped elsewhere unless one is
 * wider than the screen. The blanks before a break are part of the text.
 */
#pragma once
// Help texts shared by the main window's entry view and the client file setup dialog.

namespace vellum::dialogs::help {

inline constexpr const char* kDescription =
    "Description of this update. For example, this could be a\rFull Program Update, or New Templates, or New "
    "Prices.";
inline constexpr const char* kLocation =
    "Select the server protocol and the path to the directory \rwhere the server information files are stored. "
    "Remember,\rsome servers are case sensitive (ie: Linux servers).";
// The ports named here are the defaults the location page's protocol rule fills in for http:,
// https: and ftp:.
inline constexpr const char* kPort =
    "Enter the port to be used.  \rTypically this would be 80 for HTTP, \r443 for HTTPS, and 21 for FTP.";
inline constexpr const char* kLogin =
    "Enter a user name and password only if the server requires a\rlogin. If the \"Password Reqested\" message "
    "option is selected\runder Wizard Options, the login can also be asked for when\rneccessary in the built-in "
    "password request dialog.";
// The text names the two choices, version number and date stamp; the two texts below describe
// those two values.
inline constexpr const char* kVersionControl =
    "Select which method to use to determine if a new\rupdate is available. Choices include either the "
    "version\rnumber or a date stamp. Typically for a full application\rupdate you would use version number, and "
    "select file\rupdates would be determined by date stamp.";
// This text and the version text below differ only in their first words.
inline constexpr const char* kDateStamp =
    "Date stamp of the currently installed application.\rValue is taken from the Product Information "
    "entered\ron the previous page. This value is automatically\rupdated when a new update is applied.";
inline constexpr const char* kVersion =
    "Version number of the currently installed application.\rValue is taken from the Product Information "
    "entered\ron the previous page. This value is automatically\rupdated when a new update is applied.";

}  // namespace vellum::dialogs::help
