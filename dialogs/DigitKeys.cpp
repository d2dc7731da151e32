#include "dialogs/DigitKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace vellum::dialogs {

namespace {

// The text of a key tells whether it types: the window system gives Delete, Tab, Return, Escape
// and Ctrl combinations a control character, and the arrows, Home and End no text at all.
bool DropsKey(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Backspace)
        return true;
    for (const QChar c : key.text())
        if (c.isPrint() && !(c >= u'0' && c <= u'9'))
            return true;
    return false;
}

class DigitKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && DropsKey(*static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void TakeDigitKeysOnly(QLineEdit* field) { field->installEventFilter(new DigitKeyFilter(field)); }

}  // namespace vellum::dialogs
