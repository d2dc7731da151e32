/*
 * Paints the window's three images with QPainter on transparent ARGB canvases. Each public getter
 * keeps its image in a function-local static, so painting happens once, on the first call, and the
 * returned reference stays valid from then on.
 */
#include "manager/resources/Glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace vellum::manager {
namespace {

constexpr int kSize = 12;
const QColor kInk(0x1f, 0x4e, 0x9a);

QImage Blank(int size = kSize)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Pixels that are not painted stay fully transparent, so only the shape shows over the
    // background.
    image.fill(Qt::transparent);
    return image;
}

QImage PaintArrow()
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    // A right-pointing triangle from x 3 to 10, with its tip at the vertical middle (y 6) of the
    // 12-pixel square.
    arrow.moveTo(3, 1.5);
    arrow.lineTo(10, 6);
    arrow.lineTo(3, 10.5);
    arrow.closeSubpath();
    painter.fillPath(arrow, kInk);
    painter.end();
    return image;
}

QImage PaintDot()
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x80, 0x80, 0x80));
    // A 4-pixel disc from 4 to 8 on both axes, centred in the 12-pixel square.
    painter.drawEllipse(QRectF(4, 4, 4, 4));
    painter.end();
    return image;
}

// A blue disc with a white arrow pointing down: an update arriving.
QImage PaintProductIcon()
{
    QImage image = Blank(32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk.darker(130), 1.5));
    painter.setBrush(QColor(0x3a, 0x7b, 0xd5));
    painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    QPainterPath arrow;
    arrow.moveTo(13, 7);
    arrow.lineTo(19, 7);
    arrow.lineTo(19, 16);
    arrow.lineTo(24, 16);
    arrow.lineTo(16, 25);
    arrow.lineTo(8, 16);
    arrow.lineTo(13, 16);
    arrow.closeSubpath();
    painter.fillPath(arrow, Qt::white);
    painter.end();
    return image;
}

}  // namespace

const QImage& ProductIcon()
{
    static const QImage image = PaintProductIcon();
    return image;
}

const QImage& ArrowGlyph()
{
    static const QImage image = PaintArrow();
    return image;
}

const QImage& DotGlyph()
{
    static const QImage image = PaintDot();
    return image;
}

}  // namespace vellum::manager
