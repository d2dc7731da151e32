#pragma once
// The buttons a window shows at one time: each one reached by its own Alt+letter.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeySequence>
#include <QPushButton>
#include <QWidget>
#include <map>

namespace vellum::test {

// Every push button shown in `window` has a mnemonic, and no two share one.
inline void ExpectOwnMnemonics(const QWidget* window, const char* where)
{
    std::map<QKeySequence, QString> taken;
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        EXPECT_FALSE(key.isEmpty()) << where << ": \"" << button->text().toStdString() << "\" has no mnemonic";
        if (key.isEmpty())
            continue;
        const auto [it, fresh] = taken.emplace(key, button->text());
        EXPECT_TRUE(fresh) << where << ": \"" << button->text().toStdString() << "\" and \""
                           << it->second.toStdString() << "\" share " << key.toString().toStdString();
    }
}

}  // namespace vellum::test
