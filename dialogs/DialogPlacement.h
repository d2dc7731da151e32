#pragma once
// How the entry dialogs open: in the middle of the screen, with the focus showing.

class QWidget;

namespace vellum::dialogs {

// Puts `dialog` in the middle of its screen's work area, the same way at every opening: its
// client area is centred, so that the frame the window manager adds (known only after the first
// showing) moves nothing. Called as the dialog is shown.
void CentreOnScreen(QWidget* dialog);

// Makes the style draw the focus on every control of `dialog`, as after a Tab, so that the control
// it focuses when it opens shows it (lists and buttons draw their focus only then).
void ShowFocus(QWidget* dialog);

}  // namespace vellum::dialogs
