/*
 * Holds the dialog's help texts as compile-time string constants, plus kLabels, a table that maps
 * a label's objectName to a bubble title and one of these texts. Inside each text a bare carriage
 * return breaks the line, and two of them leave an empty line. One text can serve several labels:
 * kFileName is shown for the file-name label of each of the four pages. The objectNames in the
 * table match those the pages give their labels, such as Label3, Label17 and Label13.
 */
#pragma once
// The help texts of the server file setup dialog: every label that explains itself, the title
// its bubble shows and its text.
#include "dialogs/EntryHelpTexts.h"

namespace vellum::dialogs::help::server {

// Used four times in kLabels, under the labels Label7, Label3, Label13 and Label23.
inline constexpr const char* kFileName =
    "Server file name where list of update files \rand installation parameters are stored.";
// Covers the three update methods in one text. Its indented lines use two leading spaces after
// each carriage return.
inline constexpr const char* kUpdateMethod =
    "The Update Method controls how you would like to upgrade your\rapplication: automatically downloading and "
    "updating all newer\rfiles (Self Upgrade), using an external setup program\r(External Setup), or just "
    "redirecting users to the first URL\rlisted in the Files property (Redirect To URL).\r\rThere is three "
    "possible values:\r\rSelf Upgrade\r  - application should download and replace all newer files itself.\r"
    "External Setup\r  - application should download just setup-file which will locally\r    extract all "
    "required. The application will be restarted upon\r    completion of external application.\rRedirect To "
    "URL\r  - application does not download anything. It just opens new browser\r    window and redirect users "
    "to first URL specified in Files property\r    on the next page.";
// Shown for Label8 on the location page.
inline constexpr const char* kUpdateFilePath =
    "Select the server protocol and the path to the directory \rwhere the updates files are stored.";
// Shown for Label6, the heading of the login group. Username and Password each get their own text
// below.
inline constexpr const char* kServerLogin =
    "Provide a Username and Password ONLY if your server\rrequires a login.\r\rYou can also specify login "
    "information dynamically,\rwhen neccessary, in the built-in password-request\rdialog, if the \"Password "
    "Reqested\" flag under Messages\ris selected.";
// Shares every line with kPassword except the first.
inline constexpr const char* kUsername =
    "The Username property specifies the username needed to access the data\rin password protected Web "
    "directories. You don't need to specify the\rusername/password if you reading non-protected data.";
// Shares every line with kUsername except the first.
inline constexpr const char* kPassword =
    "The Password property specifies the password needed to access the data\rin password protected Web "
    "directories. You don't need to specify the\rusername/password if you reading non-protected data.";
// Shown for lblLocalFolder, the one label in the table that does not follow the LabelN naming.
inline constexpr const char* kLocalFolder =
    "The folder on this computer that holds this update's files, as\rthey are placed on the server. When the "
    "project signs its\rupdates, Finish reads every listed file from here and writes\rits size and SHA-256 into "
    "the signature file beside the server\rfile; a file missing here stops Finish.\r\rThe deployment check "
    "compares the files on the server with\rthese. For the FILE: protocol the server path is that folder.";
// The example names a sub-folder with "/", the separator the system uses everywhere.
inline constexpr const char* kFile =
    "This is the name of the actual file to be downloaded during\rthe update. Ideally, if a file is to be executed "
    "after download,\rit should be the first file selected.\r\rDo not enter the path... it is listed on the "
    "previous \rpage. However, if the file is not in the directory specified\rin the path previously listed, "
    "include the subdirectory along\rwith the file name, ie: subdir/filename.exe.";
// Its button name is quoted in angle brackets, matching the text of the button the update files
// page creates.
inline constexpr const char* kFileSize =
    "This is the file size, in bytes, of the specified file \rto be downloaded.  This value is not required and "
    "can be \rleft at zero if not known. However, providing the file size \rhere will speed up internet "
    "performance as the file size \rwill not have to be retrieved from the remote file before \rdownloading "
    "begins. \r\rYou can press the <Get size from file...> link to retrieve \rthe size directly from a local "
    "copy of the file.\r\rFile size is used to accurately display download progress\rand to determine if the "
    "file should indeed be downloaded \rif the <Only if size different> option is selected \rfor micellaneous "
    "files. ";
// The folder names in braces stand for entries of the page's target list.
inline constexpr const char* kTargetDirectory =
    "Select the target directory where the update files \rare to be placed. Generally, this would be the main "
    "\rapplication directory { ApplicationDir }. You can also specify \ra subdirectory if necessay.\r\rIf you "
    "are using an installer to update the application, you \rmay want to select the temp directory { TempDir } "
    "as the \rtarget directory.";
// Shown for Label17, the caption beside the list of update files.
inline constexpr const char* kFiles =
    "Files are a the list of URLs (path plus file name) which points to\rfiles which should be downloaded on "
    "application upgrade. Instead of\ra URL, this could also be a list of files on a network directory if\rthe "
    "server protocol is set to \"FILE://\".\r\rAll these files will be downloaded to replace previous files "
    "on\rapplication update (if Upgrade Method is Auto Upgrade). In case\rif you want to redirect the user to "
    "some URL without upgrading\r(Upgrade Method is Redirect To URL), then Vellum Updater will redirect\rthe "
    "user to first listed URL.\r\rInput the desired file above, select the target directory and \rpress the "
    "<Add> button.\r\rTo remove files, simply press <Delete>.";
// Refers to the Generate button of the version page, which fills the date field.
inline constexpr const char* kVersionDate =
    "Updates are controlled by file date or version number as\rselected when configuring the client agent. If "
    "using the date\rto control updates, enter today's date and time.\rYou can press <Generate> to "
    "automatically input the current\rdate and time.";
// Shown for Label16, beside the version number field.
inline constexpr const char* kVersionNumber =
    "Updates are controlled by file date or version number as\rselected when configuring the client agent. If "
    "using version\rnumber to control updates, enter the version number of this\rupdate.";
// Shown for Label22, the caption of the multi-line message editor.
inline constexpr const char* kVersionMessage =
    "The Version Message specifies the text string which will appears in\rthe standard dialog which asks user "
    "about the upgrade. This can be\rrelease notes, list of new features or anything else.\r\rNotes\r  1. The "
    "standard text which appears in the dialog box which asks about\r     update will be displayed in native "
    "user's language. However this\r     custom text can be displayed only in the language in which it is\r"
    "     written.\r  2. The upgrade-request dialog box will displayed only if the \"Prompt to\r     update\" "
    "Message flag was selected.";

// "Execute" and "Params" share everything after their first lines.
#define VELLUM_SETUP_HELP_TAIL                                                                                    \
    "will secretly extract your files locally on the user's PC. This\rcan be the setup program or "               \
    "self-extracting archive, which may require\rsome command line options to extract files in \"silent "        \
    "mode\".\r\rFor example, if you think that local update is better done by a setup\rprogram, you just need "  \
    "to download the setup file and execute it with\r\"silent installation\" command line option. The setup "    \
    "will locally\rextract all required files, then run the main program upon completion.\r\rLet's suppose you " \
    "are using Inno Setup available from this website:\r(https://www.installer.example.org/).\rThen just set the " \
    "Restart Params property to \"/silent\" or \"/verysilent\"\rand select the setup file to execute. The "       \
    "update will complete\rautomatically."
// Adjacent string literals join at compile time, so the shared tail becomes part of this one
// constant.
inline constexpr const char* kExecute =
    "Select the file that the application will launch when the dowload\ris complete. You can specify "
    "command-line options (Params) to use\rwhich " VELLUM_SETUP_HELP_TAIL;
// Joined with the same tail as kExecute. The macro is undefined right after, so it does not reach
// any file that includes this header.
inline constexpr const char* kParams =
    "List the command-line options (Params) to use when launching the\rselected executable file. This could be a "
    "ommand-line option which\r" VELLUM_SETUP_HELP_TAIL;
#undef VELLUM_SETUP_HELP_TAIL

// Shown for Label31. The dialog itself reads and checks the exit code field this label describes.
inline constexpr const char* kExitCode =
    "When using an external setup program to install the updates,\rVellum checks the exit code returned by the "
    "external program\rto determine if it completed successfully or not. Typically, a\rvalue of 0 indicates "
    "success. Both Inno Setup and Macrovision\rInstallshield use 0 to indicate success.\r\rIf you are not sure "
    "which value to put here, then leave it at 0.";
// Shown for Label30, beside the list that decides how files of the same size are treated.
inline constexpr const char* kMiscFiles =
    "The Misc Files property determines how the component should\rbehave when it is about to download the "
    "updated files.\r\rThere are two possible values for the Misc Files property:\r\rAlways Download\r  - this "
    "is the default value. If it is set, Vellum Updater will always\r    download all the files in queue, as "
    "described in the Info-file,\r    disregarding their sizes, even if the remote file has the\r    same size "
    "as its local version.\rOnly If Size Different\r  - specifies that Vellum Updater should automatically "
    "compare the\r    size of file which is about to be downloaded with the size of\r    the file which already "
    "exists on the local hard disk. If the\r    sizes are equal, then Vellum Updater will not download it and "
    "pass\r    to the next file in the download queue.";

// One row of kLabels. All three members point to string literals with static lifetime, which is
// what lets the table be constexpr.
struct LabelHelp {
    const char* label;  // objectName of the label
    const char* title;  // the bubble's title
    // The bubble's body, one of the constants above.
    const char* text;
};

// Every label of the dialog that has help, page by page.
inline constexpr LabelHelp kLabels[] = {
    {"Label7", "Server File Name", kFileName},
    {"Label18", "Update Method", kUpdateMethod},
    {"Label8", "Update File Path", kUpdateFilePath},
    {"Label10", "Port", kPort},
    {"Label6", "Server Login", kServerLogin},
    {"Label12", "Username", kUsername},
    {"Label11", "Password", kPassword},
    {"lblLocalFolder", "Local Folder", kLocalFolder},
    {"Label3", "Server File Name", kFileName},
    {"Label4", "File", kFile},
    {"lFileSize", "File Size", kFileSize},
    {"Label5", "Target Directory", kTargetDirectory},
    {"Label17", "Files", kFiles},
    {"Label13", "Server File Name", kFileName},
    {"Label15", "Version Date", kVersionDate},
    {"Label16", "Version Number", kVersionNumber},
    {"Label22", "Version Message", kVersionMessage},
    {"Label23", "Server File Name", kFileName},
    {"Label28", "Execute", kExecute},
    {"Label29", "Params", kParams},
    {"Label31", "Exit Code", kExitCode},
    {"Label30", "Misc Files", kMiscFiles},
};

}  // namespace vellum::dialogs::help::server
