/*
 * Writes and reads the signed patch list. SignPatchList checks every text and digest, lays out the
 * format, version, info, patch and compressed lines, and hands the text to AppendSignature.
 * VerifyPatchList refuses an oversized file unread, lets VerifySignedLines check the signature and
 * return the lines above it, parses them with ParsePatchList, and holds the info digest against
 * the server information's bytes. The name helpers derive, from an update file's name, where its
 * list, patches and compressed copy lie.
 */
#include "sign/PatchList.h"

#include "model/Errors.h"
#include "sign/SignedLines.h"

namespace vellum::sign {
namespace {

constexpr std::string_view kListWhat = "patch list";

// Refuses empty text as well as control characters, because ParsePatchList refuses an empty method
// or file name; a list signed here can therefore always be read back.
void RefuseText(std::string_view what, std::string_view text)
{
    if (text.empty())
        throw VlError("Cannot sign the patch list: " + std::string(what) + " is empty");
    if (HasControlCharacter(text))
        throw VlError("Cannot sign the patch list: " + std::string(what) + " holds a control character");
}

// Gives the two fields "<sha256>\t<size>", with the size in decimal, as ParseDigest reads them
// back.
std::string DigestFields(std::string_view what, const Digest& digest)
{
    if (!IsSha256Hex(digest.sha256))
        throw VlError("Cannot sign the patch list: " + std::string(what) + " has no SHA-256");
    return digest.sha256 + "\t" + std::to_string(digest.size);
}

// ---- Reading the signed lines ------------------------------------------------------------------

[[noreturn]] void MalformedList(std::size_t line, std::string_view why) { MalformedLine("patch list", line, why); }


// The lines above the signature line, already verified.
PatchList ParsePatchList(std::string_view text)
{
    std::vector<std::vector<std::string_view>> lines;
    while (!text.empty()) {
        // Each line, the last one included, must end in "\n".
        const std::size_t end = text.find('\n');  // the signed lines end in "\n"
        lines.push_back(SplitTabs(text.substr(0, end)));
        text.remove_prefix(end + 1);
        // The line was just pushed, so lines.size() is its number counted from 1.
        for (const std::string_view field : lines.back())
            if (HasControlCharacter(field))
                MalformedList(lines.size(), "control character");
    }
    // The first line must be exactly one field equal to the format line. A tab on it, or another
    // format such as "vellum-patches 2", gets the form message rather than a line error.
    if (lines.empty() || lines[0] != std::vector<std::string_view>{kPatchListFormatLine})
        throw VlError("The patch list is not of the form \"" + std::string(kPatchListFormatLine) + "\"");
    if (lines.size() < 3 || lines[1].size() != 2 || lines[1][0] != "version" || lines[1][1].empty())
        MalformedList(2, "version expected");
    if (lines[2].size() != 3 || lines[2][0] != "info")
        MalformedList(3, "info expected");
    PatchList list;
    list.versionNumber = lines[1][1];
    list.serverInfo = ParseDigest("patch list", 3, lines[2][1], lines[2][2]);
    // Line i counts from 0 but is reported as i + 1. Patch and compressed lines may come in any
    // mix; each is appended to its vector in file order.
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const auto& f = lines[i];
        const std::size_t number = i + 1;
        // "patch", method, source SHA-256, source size, patch SHA-256, patch size, file name:
        // seven fields with the name last, as SignPatchList writes them.
        if (f.size() == 7 && f[0] == "patch") {
            if (f[1].empty() || f[6].empty())
                MalformedList(number, "empty method or file name");
            list.patches.push_back(PatchEntry{std::string(f[6]), std::string(f[1]), ParseDigest("patch list", number, f[2], f[3]),
                                              ParseDigest("patch list", number, f[4], f[5])});
        } else if (f.size() == 4 && f[0] == "compressed") {
            if (f[3].empty())
                MalformedList(number, "empty file name");
            list.compressed.push_back(CompressedEntry{std::string(f[3]), ParseDigest("patch list", number, f[1], f[2])});
        } else {
            MalformedList(number, "patch or compressed expected");
        }
    }
    return list;
}

}  // namespace

std::string PatchListPath(const std::string& serverFile) { return serverFile + ".patches"; }

std::string PatchFileName(std::string_view fileName, const Digest& source)
{
    // For "app.exe" and a source SHA-256 starting "0123456789abcdef", this gives
    // "app.exe.0123456789abcdef.vlpatch", so patches from different installed versions of one file
    // get different names.
    return std::string(fileName) + "." + source.sha256.substr(0, 16) + ".vlpatch";
}

std::string CompressedFileName(std::string_view fileName) { return std::string(fileName) + ".zst"; }

std::string SignPatchList(const PatchList& list, const PrivateKey& key)
{
    // Every text and digest is checked as its line is built, so a bad field throws before anything
    // is signed.
    RefuseText("the version", list.versionNumber);
    // All patch lines are written before all compressed lines, although the reader accepts any
    // order.
    std::string text = std::string(kPatchListFormatLine) + "\n";
    text += "version\t" + list.versionNumber + "\n";
    text += "info\t" + DigestFields("the server information", list.serverInfo) + "\n";
    for (const PatchEntry& p : list.patches) {
        RefuseText("a file name", p.fileName);
        RefuseText("the method of " + p.fileName, p.method);
        text += "patch\t" + p.method + "\t" + DigestFields("the source of " + p.fileName, p.source) + "\t" +
                DigestFields("the patch of " + p.fileName, p.patch) + "\t" + p.fileName + "\n";
    }
    for (const CompressedEntry& c : list.compressed) {
        RefuseText("a file name", c.fileName);
        text += "compressed\t" + DigestFields("the compressed " + c.fileName, c.compressed) + "\t" + c.fileName + "\n";
    }
    // The signature line, over every byte of text, is appended after it.
    return AppendSignature(std::move(text), key);
}

PatchList VerifyPatchList(const PublicKey& key, std::string_view bytes, std::string_view serverInfoBytes)
{
    // Checked before the signature, so an oversized list is neither hashed nor parsed.
    if (bytes.size() > kMaxPatchListSize)
        throw VlError("The patch list is larger than " + std::to_string(kMaxPatchListSize) + " bytes");
    // Parsing only ever sees lines whose signature has already checked out.
    PatchList list = ParsePatchList(VerifySignedLines(key, bytes, kListWhat));
    const Digest info = DigestOf(serverInfoBytes);
    // Both size and SHA-256 must match. This binds the list to X.inf's bytes and not to X.inf.sig,
    // so signing the release again leaves the list valid.
    if (info.size != list.serverInfo.size || info.sha256 != list.serverInfo.sha256)
        throw VlError("The patch list was made for another server information file");
    return list;
}

}  // namespace vellum::sign
