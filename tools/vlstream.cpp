// vlstream: reads, writes and edits client configuration and server information files.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "model/ModelFile.h"
#include "model/ObjectStream.h"
#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "platform/AtomicFile.h"
#include "tools/DeployCommand.h"
#include "tools/Passwords.h"
#include "tools/RolloutCommand.h"
#include "tools/SignCommands.h"
#include "tools/TextForm.h"

namespace {

using namespace vellum;

// Written to stdout for --help, followed by the usage texts of the sign, rollout and deploy
// commands, and written to stderr when no command matches.
constexpr const char* kUsage = R"(usage:
  vlstream dump FILE                  print FILE in text form
  vlstream build TEXTFILE OUTFILE     write the object TEXTFILE describes to OUTFILE
  vlstream set FILE Name=Value...     change properties of FILE and save it
  vlstream keygen | certify | sign | verify ...   signed updates (see below)
  vlstream check-deployment PROJECT.dat  compare the deployed files with yours (see below)
  vlstream --help

FILE is a client configuration (vl.inf, class TvlClient) or a server information file (class
TvlServer); the class is taken from the file.

The text form is that of form files:
  object TvlServer
    ServerFiles = <
      item
        FileName = 'setup.exe'
        TargetDir = tdTempDir
      end>
    UpgradeMsg = 'Line one'#13#10'line two'
    ExitCode = 0
  end
Texts are quoted ('' for a quote, #13 for a character code, + joins lines); identifiers, True and
False are bare; sets are [mAskUpgrade, mConnLost]; collections <item ... end>; text lists
MsgStrs.Strings = ('a' 'b'); date-times are day counts since 1899-12-30 (0.5 = noon).

A value given to set has the same form: Port=21, FilePath='example.org/app', Login=True,
ShowMessages=[mAskUpgrade]. Unknown names and members are refused as the file reader refuses them.

Passwords (ProxyPassword, Password): dump never prints them; it prints '***' in their place. In
the text form a password is the plain password; build and set store it scrambled. A '***' copied
from a dump is refused: give the password itself (for example with set afterwards). Note that
arguments of a command can be seen by other users of the computer.

On any error the message goes to stderr, the exit code is 1 and no file is changed.

)";

// A loaded root object of either class.
std::unique_ptr<TNamedComponent> NewRoot(std::string_view className)
{
    // The class name comes from the file header or the parsed text; any other name throws, naming
    // both accepted classes.
    if (className == TvlClient::kClassName)
        return std::make_unique<TvlClient>();
    if (className == TvlServer::kClassName)
        return std::make_unique<TvlServer>();
    throw VlError("Class " + std::string(className) + " is neither " +
                  std::string(TvlClient::kClassName) + " nor " + std::string(TvlServer::kClassName));
}

// Written through the system's one file replace: the file keeps its permission bits, and a link
// at `path` is followed to the file it names.
void Save(const TNamedComponent& root, const std::string& path)
{
    const Bytes bytes = WriteObjectStream(root);
    std::string error;
    // A failed write throws with the reason it reports, so main prints it and exits with 1.
    if (!platform::WriteFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error))
        throw VlError(error);
}

// The file's root object, of the class its header names.
std::unique_ptr<TNamedComponent> LoadFile(const std::string& path)
{
    // The class name is read from the header first, to pick the root type, and then the same bytes
    // are read again in full into that root.
    const std::string bytes = ReadModelFile(path);
    auto root = NewRoot(ReadStreamClassName(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    ReadObjectStream(std::string_view(bytes), *root);
    return root;
}

int Dump(const std::string& file)
{
    const auto root = LoadFile(file);
    std::cout << textform::Print(*root);
    std::cout.flush();
    // The flush comes before the check, so a failed write to stdout, such as a closed pipe, still
    // gives exit code 1.
    return std::cout ? 0 : 1;
}

int Build(const std::string& textFile, const std::string& outFile)
{
    // The text is parsed into a class name and an object stream, which is read exactly as a file's
    // stream would be.
    const textform::Parsed parsed = textform::Parse(ReadModelFile(textFile));
    const auto root = NewRoot(parsed.className);
    ReadObjectStream(parsed.stream, *root);
    // A '***' is refused before anything is scrambled; Save comes last, so any error leaves
    // OUTFILE as it was.
    textform::RefuseMaskedPasswords(*root);
    textform::ScramblePasswords(*root);
    Save(*root, outFile);
    return 0;
}

int Set(const std::string& file, const std::vector<std::string>& assignments)
{
    const auto root = LoadFile(file);
    textform::ScramblePasswords(*root);  // plain while the assignments are read
    for (const std::string& assignment : assignments) {
        // Only the first '=' splits, so FilePath='a=b' keeps "a=b" whole. The name is trimmed of
        // spaces at both ends; the value is not trimmed.
        const std::size_t eq = assignment.find('=');
        if (eq == std::string::npos)
            throw VlError("Name=Value expected, got " + assignment);
        std::string name = assignment.substr(0, eq);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        while (!name.empty() && name.front() == ' ')
            name.erase(0, 1);
        // Each assignment becomes a stream for the root's class and is read onto the loaded
        // object. Assignments apply in order, so Port=21 Port=22 leaves 22. An unknown name throws
        // before Save.
        ReadObjectStream(textform::ParseAssignment(root->ClassName(), name, assignment.substr(eq + 1)),
                         *root);
    }
    // The check runs only after every assignment, so a '***' kept from the loaded file or given in
    // an assignment is refused before the file is written.
    textform::RefuseMaskedPasswords(*root);
    textform::ScramblePasswords(*root);
    Save(*root, file);
    return 0;
}

int Run(const std::vector<std::string>& args)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage << tools::kSignUsage << tools::kRolloutUsage << tools::kDeployUsage;
        return 0;
    }
    // Drops the command word. The empty check keeps begin()+1 from going past end() when no
    // arguments are given.
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    if (!args.empty() && args[0] == "keygen")
        return tools::Keygen(rest);
    if (!args.empty() && args[0] == "certify")
        return tools::Certify(rest);
    if (!args.empty() && args[0] == "sign")
        return tools::Sign(rest);
    if (!args.empty() && args[0] == "verify")
        return tools::Verify(rest);
    if (!args.empty() && args[0] == "timestamp")
        return tools::Timestamp(rest);
    if (!args.empty() && args[0] == "rollout")
        return tools::Rollout(rest);
    if (!args.empty() && args[0] == "check-deployment")
        return tools::CheckDeployment(rest);
    if (args.size() == 2 && args[0] == "dump")
        return Dump(args[1]);
    if (args.size() == 3 && args[0] == "build")
        return Build(args[1], args[2]);
    // Set needs only FILE, so "set FILE" with no assignments loads the file and saves it again.
    if (args.size() >= 2 && args[0] == "set")
        return Set(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    std::cerr << kUsage;
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        // Any exception from a command, VlError included, ends here: the message goes to stderr
        // with the prefix and the exit code is 1.
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "vlstream: " << e.what() << '\n';
        return 1;
    }
}
