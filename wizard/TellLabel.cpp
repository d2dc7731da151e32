/*
 * Shortens a label's caption to the label's width, either with an ellipsis at the end or, for
 * paths, by eliding the folder part in its middle while keeping the last component whole.
 * ShownText chooses the shortening and paintEvent draws it. minimumSizeHint lets layouts make the
 * label narrower than its text.
 */
#include "wizard/TellLabel.h"

#include <QPainter>
#include <QStyle>

namespace vellum {

QString ElidePath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // Takes the later of the last '/' and the last '\\'. A value of -1 means neither occurs, and 0
    // means the only separator leads the path; both cases fall through to eliding the whole path.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut > 0) {
        const QString tail = path.mid(cut);  // the separator and the file name
        const int room = width - metrics.horizontalAdvance(tail);
        // The folder part is elided only if more room than one ellipsis is left. Otherwise the
        // file name itself is too wide, and the whole path is elided instead.
        if (room > metrics.horizontalAdvance(QStringLiteral("\u2026")))
            return metrics.elidedText(path.left(cut), Qt::ElideMiddle, room) + tail;
    }
    return metrics.elidedText(path, Qt::ElideMiddle, width);
}

TellLabel::TellLabel(QWidget* parent) : QLabel(parent) {}

void TellLabel::SetEllipseType(TEllipseType type)
{
    if (type == ellipseType_)
        return;
    ellipseType_ = type;
    update();
}

QString TellLabel::ShownText() const
{
    const int width = contentsRect().width();
    switch (ellipseType_) {
    case etEndEllipse:
        return fontMetrics().elidedText(text(), Qt::ElideRight, width);
    case etPathEllipse:
        return ElidePath(text(), fontMetrics(), width);
    case etNone:
        break;
    }
    return text();
}

QSize TellLabel::minimumSizeHint() const
{
    // A shortening label must not force its parent wider than the room it was given.
    if (ellipseType_ == etNone)
        return QLabel::minimumSizeHint();
    return {0, QLabel::minimumSizeHint().height()};
}

void TellLabel::paintEvent(QPaintEvent* event)
{
    // Rich text goes to QLabel's own drawing and is never shortened.
    if (ellipseType_ == etNone || textFormat() == Qt::RichText) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (autoFillBackground())
        painter.fillRect(rect(), palette().color(backgroundRole()));
    int flags = static_cast<int>(alignment()) | Qt::TextSingleLine;
    if (wordWrap())
        flags = (flags & ~Qt::TextSingleLine) | Qt::TextWordWrap;
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), ShownText(), foregroundRole());
}

}  // namespace vellum
