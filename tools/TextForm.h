#pragma once
// The text form of the object stream, as Pascal tool-chains print form files:
//
//   object TvlServer
//     ServerFiles = <
//       item
//         FileName = 'setup.exe'
//       end>
//     UpgradeMsg = 'line one'#13#10'line two'
//     ShowMessages = [mAskUpgrade, mConnLost]
//   end
//
// Printing walks the model's property tables with the writer's own omission rule; parsing turns
// the text into the binary stream, which the model's reader then checks and reads.
#include <string>
#include <string_view>

#include "model/Component.h"
#include "model/ObjectStream.h"

namespace vellum::textform {

// What dump prints in place of a stored password.
inline constexpr std::string_view kPasswordMask = "***";

// The text form of `root`. Scrambled texts (passwords) are printed as kPasswordMask, never as
// they are stored.
std::string Print(const TNamedComponent& root);

struct Parsed {
    std::string className;
    Bytes stream;  // the binary object stream of the text
};

// Parses one `object` ... `end` block. Syntax errors raise VlError("Line <n>: <what>").
Parsed Parse(std::string_view text);

// Parses the value part of a "Name=Value" assignment into the stream of a `className` object that
// holds that one entry.
Bytes ParseAssignment(std::string_view className, std::string_view name, std::string_view value);

}  // namespace vellum::textform
