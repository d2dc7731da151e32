/*
 * Tests how TellLabel shortens its caption: etNone draws it as set, etEndEllipsis cuts the end,
 * and etPathEllipsis keeps the leading "/" and the file name and drops folders from the middle. It
 * also tests ElidePath when even the file name is wider than the room. App() runs before each test
 * builds a widget or a font.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "engine/EngineFixture.h"
#include "wizard/TellLabel.h"

namespace vellum {
namespace {

using test::App;

TEST(TellLabelTest, PathEllipsisKeepsTheFileName)
{
    App();
    TellLabel label;
    label.SetEllipseType(etPathEllipse);
    const QString path = "/srv/updates/a/rather/long/folder/name/that/does/not/fit/setup-1.02.bin";
    label.setText(path);
    const QFontMetrics metrics(label.font());
    // Wide enough for a shortened form ("/srv/up…/setup-1.02.bin" plus 4 pixels), far too narrow
    // for the whole path.
    label.resize(metrics.horizontalAdvance("/srv/up…/setup-1.02.bin") + 4, 20);

    const QString shown = label.ShownText();
    EXPECT_TRUE(shown.endsWith("/setup-1.02.bin")) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("/")) << shown.toStdString();
    // U+2026 is the single-character ellipsis the label puts in place of the cut text.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), label.contentsRect().width());
}

TEST(TellLabelTest, EllipsisModes)
{
    App();
    TellLabel label;
    label.setText("Source: /srv/updates/file.bin");
    const QFontMetrics metrics(label.font());
    // Room for little more than "Source: /srv", so the whole caption does not fit.
    label.resize(metrics.horizontalAdvance("Source: /srv") + 2, 20);

    EXPECT_EQ(label.ShownText(), label.text());  // etNone draws the caption as it is
    label.SetEllipseType(etEndEllipse);
    EXPECT_TRUE(label.ShownText().startsWith("Source")) << label.ShownText().toStdString();
    EXPECT_TRUE(label.ShownText().endsWith(QChar(0x2026)));

    // Once the caption fits, path elision must return it unchanged.
    label.resize(1000, 20);  // room enough: nothing is shortened
    label.SetEllipseType(etPathEllipse);
    EXPECT_EQ(label.ShownText(), label.text());
}

TEST(TellLabelTest, FileNameTooLongForTheWidthIsShortenedInTheMiddle)
{
    App();
    const QFont font;
    const QFontMetrics metrics(font);
    const QString path = "/x/" + QString(200, 'n') + ".bin";
    // The file name alone is far wider than 80 pixels, so the shortening must cut into the name
    // while keeping the "/x" start and the ".bin" end.
    const QString shown = ElidePath(path, metrics, 80);
    EXPECT_LE(metrics.horizontalAdvance(shown), 80);
    EXPECT_TRUE(shown.startsWith("/x")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(".bin")) << shown.toStdString();
}

}  // namespace
}  // namespace vellum
