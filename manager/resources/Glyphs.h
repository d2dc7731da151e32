#pragma once
// The two glyphs of the side bar links: the arrow in front of the page shown, the dot elsewhere.
#include <QImage>

namespace vellum::manager {

const QImage& ArrowGlyph();  // ARROWBMP
const QImage& DotGlyph();    // DOTBMP

}  // namespace vellum::manager
