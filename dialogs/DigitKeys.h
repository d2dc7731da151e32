#pragma once
// Number fields that take their digits from the keyboard: the port of both entry dialogs and the
// exit code of the server file dialog.

class QLineEdit;

namespace vellum::dialogs {

// Makes `field` drop every typed character other than 0-9, and Backspace. Keys that type nothing
// (Delete, the arrows, Home, End), the keys that move on or close (Tab, Return, Escape) and
// shortcuts work as usual.
void TakeDigitKeysOnly(QLineEdit* field);

}  // namespace vellum::dialogs
