#pragma once
// The help bubble: a tooltip with a bold title line over a control's help text, shown only while
// the application-wide help switch is on. One title serves the whole application; moving the
// mouse onto a control with help chooses it.
#include <QString>

class QCheckBox;
class QLabel;
class QWidget;

namespace vellum::dialogs {

// How long a bubble stays up by itself.
constexpr int kBubbleMilliseconds = 60000;

void SetHelpEnabled(bool on);
bool HelpEnabled();

// The title the next bubble shows.
QString HintTitle();
void SetHintTitle(const QString& title);

// A label's bubble: entering it hides the bubble and makes the title its caption without the
// last character.
void AttachLabelHelp(QLabel* label, const QString& text);
// A check box's bubble: moving over it within 50 pixels of its left edge hides the bubble; the
// title becomes the whole caption.
void AttachCheckBoxHelp(QCheckBox* box, const QString& text);
// A bubble whose title is fixed: entering the control makes the title `title`.
void AttachHelp(QWidget* widget, const QString& text, const QString& title);

// The rich text a bubble of `widget` shows now: the title in bold over the help text, both
// indented by one W, broken at the text's own line breaks and nowhere else unless a line is wider
// than the screen, so that the bubble is as wide as its longest line plus two W. Empty without
// help.
QString BubbleText(const QWidget* widget);

}  // namespace vellum::dialogs
