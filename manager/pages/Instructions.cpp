/*
 * Turns the project's client settings and its list of server information entries into the Finish
 * page's instructions. A small Lines builder gathers styled runs into the current line until End
 * closes it. BuildInstructions writes the client files and an optional signing note, then one
 * location paragraph per entry. After that comes one update-file block per entry, read through the
 * caller's reader, with patch files taken from the client's patchFiles callback. It ends with the
 * output folder and how to start the agent.
 */
#include "manager/pages/Instructions.h"

#include "model/TvlClient.h"
#include "model/TvlServer.h"
#include "payloads/network/Network.h"

namespace vellum::manager {
namespace {

constexpr const char* kItem = "   - ";

// A text from a file is kept on its line: a control character (a line break in a name, say)
// would otherwise split one line of the instructions in two.
std::string OneLine(std::string text)
{
    // The unsigned cast matters: with a signed char, UTF-8 bytes above 127 would compare below 32
    // and be blanked too. For example, "my\nfile" becomes "my file".
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    return text;
}

class Lines {
public:
    Lines& Plain(const std::string& text)
    {
        current_.push_back({OneLine(text), false});
        return *this;
    }
    Lines& Bold(const std::string& text)
    {
        current_.push_back({OneLine(text), true});
        return *this;
    }
    // Closes the current line. The clear after the move leaves current_ empty for the next runs,
    // because a moved-from vector's contents are not guaranteed.
    void End()
    {
        lines_.push_back(std::move(current_));
        current_.clear();
    }
    void Empty() { lines_.emplace_back(); }
    // Hands over every line closed by End; runs not yet closed are left out. Call it last, since
    // lines_ holds no guaranteed contents afterwards.
    std::vector<TextLine> Take() { return std::move(lines_); }

private:
    TextLine current_;
    std::vector<TextLine> lines_;
};

// The folder of the entry's server information file as a user's copy reaches it: with the port
// the entry gives when that is not the protocol's own, or the instruction would name another place.
std::string ClientLocation(const TInfoFile& entry)
{
    // A file: location is joined as is, without the "//" the other protocols get and without a
    // port.
    if (entry.URLPrefix == "file:")
        return entry.URLPrefix + entry.URL;
    return network::Net().LocationWithPort(entry.URLPrefix + "//" + entry.URL, entry.Port);
}

// The patches and compressed files of a signed update go with its files, and its patch list
// beside its server information file, all before the server information file itself.
void PatchBlock(Lines& out, const InstructionsClient& client, const std::string& entryName)
{
    // The three cases differ: with no callback or an empty list nothing is added, while an
    // unreadable list adds one line with the error and no patch instructions.
    if (!client.patchFiles)
        return;
    std::vector<std::string> files;
    try {
        files = client.patchFiles(entryName);
    } catch (const std::exception& e) {
        out.Plain("The patch list ").Bold(entryName + ".patches").Plain(" could not be read: ").Plain(e.what());
        out.End();
        return;
    }
    if (files.empty())
        return;
    out.Plain("Place its patches and compressed files there too, before ").Bold(entryName).Plain(" and its signature:");
    out.End();
    for (const std::string& file : files) {
        out.Plain(kItem).Plain(file);
        out.End();
    }
    out.Plain("Place ").Bold(entryName + ".patches").Plain(" beside ").Bold(entryName).Plain(", also before it and its signature.");
    out.End();
}

// A Missing file adds nothing at all, not even the blank line. Failed and Read both end with one
// blank line, and only a successful read lists update files and patches.
void ServerBlock(Lines& out, const TInfoFile& entry, const InstructionsClient& client, const ServerInfoReader& read)
{
    TvlServer server;
    const ServerInfoRead result = read(entry.FileName, server);
    switch (result.outcome) {
    case ServerInfoRead::Outcome::Missing:
        return;
    case ServerInfoRead::Outcome::Failed:
        out.Plain("The server information file ").Bold(entry.FileName).Plain(" could not be read: ").Plain(result.error);
        out.End();
        break;
    case ServerInfoRead::Outcome::Read:
        out.Plain("Place the following update files in ").Bold(ServerLocation(server)).Plain(" on your server:");
        out.End();
        for (int i = 0; i < server.ServerFiles.Count(); ++i) {
            out.Plain(kItem).Plain(server.ServerFiles.Item(i).FileName);
            out.End();
        }
        PatchBlock(out, client, entry.FileName);
        break;
    }
    out.Empty();
}

}  // namespace

// With no executable name, the result is just the heading, a blank line and one notice. Entries
// are walked twice so that every information-file location comes before any block of update files.
std::vector<TextLine> BuildInstructions(const InstructionsClient& client, const TInfoFiles& entries,
                                        const ServerInfoReader& read)
{
    Lines out;
    out.Bold("Vellum Instructions").End();
    out.Empty();
    if (client.execName.empty()) {
        out.Plain("No update application listed.").End();
        return out.Take();
    }
    out.Plain("Application: ").Bold(client.title).End();
    out.Empty();
    out.Plain("Place the following files in the same directory as ")
        .Bold(client.execName)
        .Plain(" on the client computer:")
        .End();
    out.Plain(kItem).Plain("vl.exe").End();
    out.Plain(kItem).Plain("vl.inf").End();
    if (client.signing)
        out.Plain(kItem).Plain("vl.pub").End();
    out.Empty();
    if (client.signing) {
        out.Plain("Updates are installed only when signed with a key the project's root key certified; ")
            .Bold("vl.pub")
            .Plain(" is the root's public half. To change the root key, list a new vl.pub among an update's files "
                   "and sign that update under the old one.")
            .End();
        out.Plain("Beside each server information file, place its signature (").Bold(".inf.sig")
            .Plain(") and its timestamp (").Bold(".inf.ts")
            .Plain("). The timestamp expires after 7 days: sign it again from a timer with vlstream timestamp "
                   "and upload it, or users' copies refuse every update.")
            .End();
        out.Empty();
    }

    for (int i = 0; i < entries.Count(); ++i) {
        const TInfoFile& entry = entries.Item(i);
        out.Plain("Place ").Bold(entry.FileName).Plain(" in the following directory on your server: ").End();
        out.Plain(kItem).Plain(ClientLocation(entry)).End();
        out.Empty();
    }
    for (int i = 0; i < entries.Count(); ++i)
        ServerBlock(out, entries.Item(i), client, read);

    out.Plain("All files can be found in this directory:").End();
    out.Plain(kItem).Plain(client.outputFolder).End();
    out.Empty();
    // The wording depends on whether the agent also starts the application after checking.
    out.Plain(client.launchApp ? "To check for updates and to launch " : "To check for updates to ")
        .Bold(client.execName)
        .Plain(" simply call ")
        .Bold("vl.exe.")
        .End();
    out.Empty();
    return out.Take();
}

// For example, the runs {"Place ", plain} and {"a.inf", bold} give "Place a.inf".
std::string PlainText(const TextLine& line)
{
    std::string text;
    for (const TextRun& run : line)
        text += run.text;
    return text;
}

}  // namespace vellum::manager
