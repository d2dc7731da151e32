#pragma once
// The engine's message table: 35 indexed texts that a host may replace one by one. The positions
// line up with the client agent's table, so texts the engine never shows keep their places.
#include <string>
#include <vector>

#include "model/DefaultMessages.h"

namespace vellum {

using MessageTable = std::vector<std::string>;

// Positions of the texts the engine shows.
enum MessageIndex : int {
    msgCaption = 0,
    msgSource = 6,
    msgFileName = 7,
    msgRetrieving = 8,
    msgFileStatus = 9,
    msgDownloadingFile = 10,
    msgInstallingFile = 11,
    msgRestart = 12,
    msgCancelButton = 18,
    msgNewerVersion = 25,
    msgAskUpdate = 26,
    msgNoNewerVersion = 27,
    msgSourceMissing = 28,
    msgSetupMissing = 29,
    msgHostUnreachable = 31,
    msgCancelQuestion = 32,
    msgFileNotFound = 33,
    msgConnectionLost = 34,
};

// Fills an empty table with the 35 default texts (a filled table gets them appended).
void SetDefaultMessages(MessageTable& table);

// The text at `index`; empty when a host has shortened the table below it.
const std::string& MessageAt(const MessageTable& table, int index);

}  // namespace vellum
