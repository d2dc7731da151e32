#pragma once
// The keys a digits-only field (the client dialog's port, the server dialog's exit code) takes and
// drops, each sent with the text the X server gives it: Delete and Backspace come with a control
// character, the arrows, Home and End with none.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace vellum::dialogs {

struct DigitKeyCase {
    const char* name;
    int cursor;
    int selected;  // characters selected from the cursor on; 0: none
    Qt::Key key;
    const char* text;
    const char* expected;
    int expectedCursor;
};

// Runs every case on `field`, each from the text "8080".
inline void ExpectDigitKeysOnly(QLineEdit* field)
{
    const DigitKeyCase cases[] = {
        {"Delete at the cursor", 1, 0, Qt::Key_Delete, "\x7f", "880", 1},
        {"Delete on a selection", 1, 2, Qt::Key_Delete, "\x7f", "80", 1},
        {"Left", 2, 0, Qt::Key_Left, "", "8080", 1},
        {"Right", 2, 0, Qt::Key_Right, "", "8080", 3},
        {"Home", 3, 0, Qt::Key_Home, "", "8080", 0},
        {"End", 1, 0, Qt::Key_End, "", "8080", 4},
        {"Backspace at the cursor", 2, 0, Qt::Key_Backspace, "\b", "8080", 2},
        {"Backspace on a selection", 1, 2, Qt::Key_Backspace, "\b", "8080", 3},
        {"a letter", 2, 0, Qt::Key_A, "a", "8080", 2},
        {"a letter on a selection", 1, 2, Qt::Key_X, "X", "8080", 3},
        {"a space", 2, 0, Qt::Key_Space, " ", "8080", 2},
        {"a minus sign", 0, 0, Qt::Key_Minus, "-", "8080", 0},
        {"a digit", 2, 0, Qt::Key_5, "5", "80580", 3},
        {"a digit on a selection", 0, 4, Qt::Key_4, "4", "4", 1},
    };
    for (const DigitKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText("8080");
        field->setCursorPosition(c.cursor);
        if (c.selected > 0)
            field->setSelection(c.cursor, c.selected);
        QTest::sendKeyEvent(QTest::Click, field, c.key, QString::fromLatin1(c.text), Qt::NoModifier);
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(field->cursorPosition(), c.expectedCursor);
    }
}

}  // namespace vellum::dialogs
