// The About page: the name in relief, the version from the build, and the maker's address, which
// a click opens in the browser.
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include "OptionsFixture.h"
#include "manager/pages/AboutPage.h"

namespace vellum::test {
namespace {

// Receives the addresses Qt's desktop services are asked to open.
class Browser : public QObject {
    Q_OBJECT
public:
    std::vector<QString> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url.toString()); }
};

TEST_F(OptionsTest, TheAboutPageShowsTheNameInReliefAndTheBuildsVersion)
{
    manager::TForm1& form = Open();
    ClickLink(11);
    auto* label17 = Find<QLabel>("Label17");
    auto* label18 = Find<QLabel>("Label18");
    EXPECT_EQ(label18->pos(), label17->pos() + QPoint(2, 2));
    EXPECT_EQ(label18->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(label17->font().pixelSize(), 29);
    const auto siblings = label17->parentWidget()->children();
    EXPECT_LT(siblings.indexOf(label18), siblings.indexOf(label17)) << "the white copy lies behind";
    EXPECT_EQ(Find<QLabel>("Image2")->size(), QSize(32, 32));
    EXPECT_EQ(Find<QLabel>("Label20")->text(), "Version 1.01");
    EXPECT_EQ(form.tqVellum().VersionNumber(), "1.01.00");
    EXPECT_EQ(form.tqVellum().VersionDate(), "2006-10-01 21:08:42");
    EXPECT_FALSE(Find<QPushButton>("btnBack")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("btnNext")->isEnabled());
}

TEST_F(OptionsTest, AClickOnTheMakersAddressOpensItInTheBrowser)
{
    Browser browser;
    QDesktopServices::setUrlHandler("https", &browser, "open");
    Open();
    ClickLink(11);
    auto* label23 = Find<QLabel>("Label23");
    QTest::mouseClick(label23, Qt::LeftButton, {}, QPoint(10, label23->height() / 2));
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(browser.opened, std::vector<QString>{manager::kMakerAddress});
}

}  // namespace
}  // namespace vellum::test

#include "AboutPageTest.moc"
