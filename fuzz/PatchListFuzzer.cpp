// Feeds arbitrary lines to the patch list reader, signed with a fixed key so that the reading gets
// past the signature: a rejection must be a VlError, and a list that is read must be one the
// writer takes and reads back to the same list (the entries in the writer's order).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/Errors.h"
#include "sign/PatchList.h"
#include "sign/SignedLines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vellum::sign::PrivateKey key = vellum::sign::GenerateKey();
    static const vellum::sign::PublicKey pub = vellum::sign::PublicKeyOf(key);
    const std::string lines(reinterpret_cast<const char*>(data), size);
    // The signed lines of a real list end in a line break; the reader is given only such lines.
    if (!lines.empty() && lines.back() != '\n')
        return 0;
    const std::string file = vellum::sign::AppendSignature(lines, key);
    // Bound to no server information in particular: the digest in the list is taken as given.
    vellum::sign::PatchList list;
    try {
        list = vellum::sign::VerifyPatchList(pub, file, "");
    } catch (const vellum::VlError&) {
        return 0;
    }
    // The seeds name the digest of "" as the server information, so that some lists get this far.
    const std::string again = vellum::sign::SignPatchList(list, key);  // a VlError here is a finding
    if (vellum::sign::SignPatchList(vellum::sign::VerifyPatchList(pub, again, ""), key) != again)
        std::abort();
    return 0;
}
