#pragma once
// The updater's message boxes live in a library of their own (MessageBoxes.cpp, with Qt Widgets)
// that the updater carries inside itself and loads only when it has something to show: a run
// that goes well starts without loading Qt at all, so the program it relaunches is not kept
// waiting for the loader. This is the one entry point of that library, in plain C types.
namespace vellum::updater {

// The payload's name and type in the updater, and the name of its entry point.
inline constexpr char kMessageBoxesPayload[] = "VLBOXES";
inline constexpr char kMessageBoxesType[] = "SO";
inline constexpr char kMessageBoxesEntry[] = "vellum_updater_message";

// Shows one message box: `kind` and `buttons` are platform::MsgKind and platform::MsgButtons, the
// result a platform::MsgResult, all as int.
using MessageBoxesEntry = int (*)(int kind, const char* title, const char* text, int buttons);

}  // namespace vellum::updater
