#include "manager/pages/FinishPage.h"

#include <QGroupBox>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vellum::manager {

FinishPage::FinishPage(QWidget* parent) : QWidget(parent)
{
    auto* panel = new QFrame(this);
    panel->setObjectName("FlipPanel1");
    panel->setFrameShape(QFrame::StyledPanel);
    RichEdit1_ = new QTextEdit(panel);
    RichEdit1_->setObjectName("RichEdit1");
    // Shown only: read-only and out of the tab order, yet it scrolls and its paths can be
    // selected and copied with the mouse.
    RichEdit1_->setReadOnly(true);
    RichEdit1_->setFocusPolicy(Qt::NoFocus);
    RichEdit1_->setAcceptRichText(false);
    RichEdit1_->setFrameShape(QFrame::NoFrame);
    RichEdit1_->setLineWrapMode(QTextEdit::WidgetWidth);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->addWidget(RichEdit1_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(panel);
}

void FinishPage::Clear() { RichEdit1_->clear(); }

void FinishPage::ShowInstructions(const std::vector<TextLine>& lines)
{
    RichEdit1_->clear();
    QTextCursor cursor(RichEdit1_->document());
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), plain);
        for (const TextRun& run : lines[i])
            cursor.insertText(QString::fromStdString(run.text), run.bold ? bold : plain);
    }
    RichEdit1_->moveCursor(QTextCursor::Start);
}

}  // namespace vellum::manager
