// The question on closing a changed project, answered in Qt's real message box: Escape and
// Cancel keep the window and the project, No closes it.
#include <QMessageBox>
#include <QTimer>

#include "platform/gui/QtPrompter.h"
#include "WindowFixture.h"

namespace vellum::test {
namespace {

class CloseQuestionTest : public WindowTest {};

TEST_F(CloseQuestionTest, EscapeAndCancelKeepTheProjectAndNoClosesTheWindow)
{
    struct Case {
        const char* what;
        std::function<void(QMessageBox&)> answer;
        bool closed;
    };
    const Case cases[] = {
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"Cancel", [](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); }, false},
        {"No", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, true},
    };
    platform::QtPrompter real;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // A window that asks in Qt's boxes; making the new project asks nothing.
        window = std::make_unique<manager::TForm1>(real);
        window->show();
        NewProject("MyApp.exe");
        QString asked;
        bool hadCancel = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->text();
            hadCancel = box->button(QMessageBox::Cancel) != nullptr;
            c.answer(*box);
        });
        const bool closed = window->close();

        EXPECT_EQ(asked.toStdString(), "Information in the Vellum file has changed.\r\nDo you want to save the changes?");
        EXPECT_TRUE(hadCancel);
        EXPECT_EQ(closed, c.closed);
        EXPECT_TRUE(window->Modified()) << "nothing was saved";
        EXPECT_EQ(Text("eProduct2"), "MyApp.exe");
        EXPECT_FALSE(std::filesystem::exists(ManagerDir() / "MyApp"));
    }
}

}  // namespace
}  // namespace vellum::test
