/*
 * Builds the side bar's widgets with Qt. LinkView is one clickable row of glyph and caption; its
 * caption font follows two flags, marked (bold) and hovered (underlined). SideBar stacks a
 * coloured "Setup" heading and foldable groups of LinkViews, and maps each page number to its view
 * and group name. A click or key on a link emits LinkView::clicked, which SideBar forwards as
 * linkClicked with that link's page. Finish belongs after the last AddGroup, since the stretch it
 * appends must come below every group.
 */
#include "manager/SideBar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "manager/resources/Glyphs.h"

namespace vellum::manager {

LinkView::LinkView(const QString& caption, QWidget* parent)
    : QWidget(parent), glyph_(new QLabel(this)), caption_(new QLabel(caption, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 1, 4, 1);
    row->setSpacing(5);
    // The label keeps the dot glyph's size whichever glyph it shows.
    glyph_->setFixedSize(DotGlyph().size());
    // Room for the caption in bold, so that marking a link never clips it.
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(caption) + 2);
    row->addWidget(glyph_);
    row->addWidget(caption_, 1);
    // Starts the view in its unmarked look, with the dot glyph and a plain font.
    setMarked(false);
}

QString LinkView::caption() const { return caption_->text(); }

void LinkView::setMarked(bool marked)
{
    marked_ = marked;
    glyph_->setPixmap(QPixmap::fromImage(marked ? ArrowGlyph() : DotGlyph()));
    UpdateCaptionFont();
}

void LinkView::UpdateCaptionFont()
{
    QFont font = caption_->font();
    // Both flags are applied together, so a marked link under the pointer is bold and underlined,
    // and leaving it never drops the bold.
    font.setBold(marked_);
    font.setUnderline(hovered_);
    caption_->setFont(font);
}

void LinkView::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    UpdateCaptionFont();
    QWidget::enterEvent(event);
}

void LinkView::leaveEvent(QEvent* event)
{
    hovered_ = false;
    UpdateCaptionFont();
    QWidget::leaveEvent(event);
}

void LinkView::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release inside the view counts, so pressing and then dragging out cancels
    // the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void LinkView::keyPressEvent(QKeyEvent* event)
{
    // Other keys go on to QWidget, so Tab and the arrow keys keep their usual handling.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit clicked();
    else
        QWidget::keyPressEvent(event);
}

void LinkView::paintEvent(QPaintEvent* event)
{
    // The base paint runs first; the focus frame is drawn on top, and only while the view has
    // focus.
    QWidget::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    QRect text = caption_->geometry();
    // The caption label is stretched across the row, so the frame is cut to the text's own width
    // and widened by 2 pixels on each side.
    text.setWidth(caption_->fontMetrics().horizontalAdvance(caption_->text()));
    frame.rect = text.adjusted(-2, 0, 2, 0);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

void LinkView::focusInEvent(QFocusEvent* event)
{
    // Focus changes repaint the view so that paintEvent adds or drops the frame.
    update();
    QWidget::focusInEvent(event);
}

void LinkView::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

SideBar::SideBar(QWidget* parent) : QFrame(parent), layout_(new QVBoxLayout(this))
{
    setObjectName("SideBar");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xe8, 0xee, 0xf7));
    setPalette(pal);

    layout_->setContentsMargins(0, 0, 0, 6);
    layout_->setSpacing(2);
    auto* heading = new QLabel("Setup", this);
    heading->setObjectName("lblSetup");
    heading->setContentsMargins(8, 5, 8, 5);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    // Without autoFillBackground the label would not paint its Window colour, the dark band behind
    // the white text.
    heading->setAutoFillBackground(true);
    QPalette headPal = heading->palette();
    headPal.setColor(QPalette::Window, QColor(0x3a, 0x5f, 0x9e));
    headPal.setColor(QPalette::WindowText, Qt::white);
    heading->setPalette(headPal);
    layout_->addWidget(heading);
}

// The heading is a label: a click on it, aimed at the group, leaves the group as it is. Only its
// arrow folds the group away and opens it again.
void SideBar::AddGroup(const QString& heading, const std::vector<Link>& links)
{
    auto* toggle = new QToolButton(this);
    // Object names come from the heading, such as "grpClient" and "lblGroupClient", so two groups
    // with the same heading share names.
    toggle->setObjectName("grp" + heading);
    toggle->setCheckable(true);
    // Groups start open, which matches the down arrow.
    toggle->setChecked(true);
    toggle->setArrowType(Qt::DownArrow);
    toggle->setAutoRaise(true);
    toggle->setAccessibleName("Fold " + heading);
    toggle->setToolTip("Fold or open " + heading);
    auto* title = new QLabel(heading, this);
    title->setObjectName("lblGroup" + heading);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(6, 0, 4, 0);
    head->setSpacing(2);
    head->addWidget(toggle);
    head->addWidget(title, 1);
    layout_->addSpacing(4);
    layout_->addLayout(head);

    // The links sit in their own body widget, so hiding that one widget folds the whole group.
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    for (const Link& l : links) {
        auto* view = new LinkView(l.caption, body);
        view->setObjectName(QString("lv%1").arg(l.page));
        column->addWidget(view);
        // A page that an earlier group already listed is overwritten, after which link() and
        // groupOf() find only the later view and group.
        links_[l.page] = {view, heading};
        // The page is captured by value, so each view emits linkClicked with its own page.
        connect(view, &LinkView::clicked, this, [this, page = l.page] { emit linkClicked(page); });
    }
    layout_->addWidget(body);

    // The connection's context is body, so it ends when body is destroyed. While the group is
    // folded the arrow points right.
    connect(toggle, &QToolButton::toggled, body, [toggle, body](bool open) {
        body->setVisible(open);
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
}

void SideBar::Finish() { layout_->addStretch(1); }

LinkView* SideBar::link(int page) const
{
    auto it = links_.find(page);
    // nullptr for a page that no group listed; TForm1's mark and unmark calls check for it.
    return it == links_.end() ? nullptr : it->second.first;
}

QString SideBar::groupOf(int page) const
{
    auto it = links_.find(page);
    // An empty QString for a page that no group listed.
    return it == links_.end() ? QString() : it->second.second;
}

}  // namespace vellum::manager
