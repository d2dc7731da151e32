#include "dialogs/HelpBubble.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QtMath>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>
#include <QVariant>
#include <algorithm>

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
    static BubbleFilter* filter = new BubbleFilter(QApplication::instance());
    return *filter;
}

void Attach(QWidget* widget, const QString& text)
{
    widget->setProperty(kTextProperty, text);
    widget->removeEventFilter(&Filter());
    widget->installEventFilter(&Filter());
}

// Help texts break lines at "\r\n" or a lone "\r".
QStringList GivenLines(QString text)
{
    text.replace("\r\n", "\n").replace('\r', '\n');
    return text.split('\n');
}

// A line wider than `width` broken at its spaces into lines that fit; a single word wider than
// `width` stays whole. A line that fits comes back as it is.
QStringList FitLine(const QString& line, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(line) <= width)
        return {line};
    qsizetype start = 0;
    while (start < line.size() && line[start] == ' ')
        ++start;
    QStringList lines;
    QString current = line.left(start);
    bool first = true;
    for (const QString& word : line.mid(start).split(' ')) {
        const QString candidate = first ? current + word : current + ' ' + word;
        if (!first && metrics.horizontalAdvance(candidate) > width) {
            lines << current;
            current = word;
        } else {
            current = candidate;
        }
        first = false;
    }
    lines << current;
    return lines;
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
    QFont bold = QToolTip::font();
    bold.setBold(true);
    const QFontMetrics metrics(QToolTip::font());
    const QFontMetrics boldMetrics(bold);
    const int letterW = metrics.horizontalAdvance(QLatin1Char('W'));
    // The text sits one W in from the bubble's sides and half a W from its top and bottom. The
    // tooltip keeps a margin of its own (its frame and a pixel, and a pixel of indent on the
    // left and of extra width on the right); the text's margins make up the rest.
    const int ownMargin = 1 + QApplication::style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth);
    const int side = std::max(0, letterW - ownMargin - 1);
    const int edge = std::max(0, letterW / 2 - ownMargin);
    // A line wraps only where the bubble would otherwise be wider than the screen.
    const QScreen* screen = widget->screen() ? widget->screen() : QApplication::primaryScreen();
    const int widest = screen->availableGeometry().width() - 2 * letterW;

    QStringList lines;
    for (const QString& line : FitLine(g_hintTitle, boldMetrics, widest))
        lines << "<b>" + line.toHtmlEscaped() + "</b>";
    for (const QString& given : GivenLines(text.toString()))
        for (const QString& line : FitLine(given, metrics, widest))
            lines << line.toHtmlEscaped();
    const QString paragraph = QString("<p style='white-space:pre; margin-left:%1px; margin-right:%1px'>").arg(side) +
                              lines.join("<br>") + "</p>";
    // The margins above and below are a table's (a paragraph's own are dropped at the edges of
    // the text); the table is given the paragraph's own width, as it would otherwise widen
    // with the number of lines.
    QTextDocument measure;
    measure.setDefaultFont(QToolTip::font());
    measure.setDocumentMargin(0);
    measure.setHtml(paragraph);
    return QString("<table width=%1 cellspacing=0 cellpadding=0 style='margin-top:%2px; margin-bottom:%2px'><tr><td>")
               .arg(qCeil(measure.idealWidth()))
               .arg(edge) +
           paragraph + "</td></tr></table>";
}

}  // namespace vellum::dialogs
