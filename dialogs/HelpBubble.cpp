#include "dialogs/HelpBubble.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>
#include <QVariant>

namespace vellum::dialogs {

namespace {

// Dynamic properties a control with help carries.
constexpr const char* kTextProperty = "vellumHelpText";
constexpr const char* kTitleProperty = "vellumHelpTitle";  // set only for fixed titles

// Over a check box the bubble keeps closing while the pointer is this close to the box's left
// edge, so it opens there only when the mouse rests.
constexpr int kCheckBoxQuietZone = 50;

bool g_helpEnabled = true;
QString g_hintTitle;

class BubbleFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            Entered(widget);
            break;
        case QEvent::MouseMove:
            if (auto* box = qobject_cast<QCheckBox*>(widget))
                MovedOver(box, static_cast<QMouseEvent*>(event)->position().toPoint().x());
            break;
        case QEvent::ToolTip:
            if (g_helpEnabled) {
                auto* help = static_cast<QHelpEvent*>(event);
                QToolTip::showText(help->globalPos(), BubbleText(widget), widget, QRect(), kBubbleMilliseconds);
            }
            return true;
        default:
            break;
        }
        return false;
    }

private:
    static void Entered(QWidget* widget)
    {
        const QVariant fixed = widget->property(kTitleProperty);
        if (fixed.isValid()) {
            QToolTip::hideText();
            g_hintTitle = fixed.toString();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            QToolTip::hideText();
            g_hintTitle = label->text().chopped(label->text().isEmpty() ? 0 : 1);
        }
    }

    static void MovedOver(QCheckBox* box, int x)
    {
        if (box->property(kTitleProperty).isValid())
            return;
        if (x < kCheckBoxQuietZone)
            QToolTip::hideText();
        if (g_hintTitle != box->text()) {
            QToolTip::hideText();
            g_hintTitle = box->text();
        }
    }
};

BubbleFilter& Filter()
{
    static BubbleFilter* filter = new BubbleFilter(QCoreApplication::instance());
    return *filter;
}

void Attach(QWidget* widget, const QString& text)
{
    widget->setProperty(kTextProperty, text);
    widget->removeEventFilter(&Filter());
    widget->installEventFilter(&Filter());
}

// Help texts break lines at "\r\n" or a lone "\r"; the bubble keeps those breaks and the
// spaces that indent a line.
QString ToRichText(QString text)
{
    text.replace("\r\n", "\n").replace('\r', '\n');
    return text.toHtmlEscaped().replace('\n', "<br>");
}

}  // namespace

void SetHelpEnabled(bool on)
{
    g_helpEnabled = on;
    if (!on)
        QToolTip::hideText();
}

bool HelpEnabled() { return g_helpEnabled; }

QString HintTitle() { return g_hintTitle; }

void SetHintTitle(const QString& title) { g_hintTitle = title; }

void AttachLabelHelp(QLabel* label, const QString& text) { Attach(label, text); }

void AttachCheckBoxHelp(QCheckBox* box, const QString& text)
{
    box->setMouseTracking(true);
    Attach(box, text);
}

void AttachHelp(QWidget* widget, const QString& text, const QString& title)
{
    widget->setProperty(kTitleProperty, title);
    Attach(widget, text);
}

QString BubbleText(const QWidget* widget)
{
    const QVariant text = widget->property(kTextProperty);
    if (!text.isValid())
        return {};
    return "<p style='white-space:pre-wrap'><b>" + g_hintTitle.toHtmlEscaped() + "</b><br>" +
           ToRichText(text.toString()) + "</p>";
}

}  // namespace vellum::dialogs
