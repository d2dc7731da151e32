#pragma once
// The pictures of the main window, painted in code: the two glyphs of the side bar links (the
// arrow in front of the page shown, the dot elsewhere) and the product icon of the title band.
#include <QImage>

namespace vellum::manager {

const QImage& ArrowGlyph();  // ARROWBMP
const QImage& DotGlyph();    // DOTBMP
const QImage& ProductIcon();  // 32 x 32

}  // namespace vellum::manager
