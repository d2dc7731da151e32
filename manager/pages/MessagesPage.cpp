/*
 * Shows the agent's messages in a one-column table, one row per message index, and moves them to
 * and from a TvlClient. The constructor only stores the defaults; the cells stay empty until Reset
 * or LoadFrom fills them. Cell edits emit edited through itemChanged. An event filter on the
 * viewport shows clipped texts in full as tooltips.
 */
#include "manager/pages/MessagesPage.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "model/TvlClient.h"

namespace vellum::manager {

MessagesPage::MessagesPage(QWidget* parent) : QWidget(parent)
{
    auto* title = new QLabel("Edit Vellum Messages ", this);
    title->setObjectName("lblEditMessages");

    grid_ = new QTableWidget(kMessageCount, 1, this);
    grid_->setObjectName("GridView3");
    grid_->setHorizontalHeaderLabels({" Messages"});
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->horizontalHeader()->setSectionsMovable(false);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->setShowGrid(true);
    grid_->setWordWrap(false);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setTabKeyNavigation(false);  // Tab leaves the grid; the arrows move in it
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    // The filter is installed on the viewport rather than the table because the viewport is what
    // receives the tooltip events it handles.
    grid_->viewport()->installEventFilter(this);
    // Rows are numbered by message index, from 0.
    QStringList indexes;
    for (int row = 0; row < kMessageCount; ++row) {
        // Each row gets an item up front, so item(row, 0) is never null for SetRow and Message.
        grid_->setItem(row, 0, new QTableWidgetItem);
        indexes << QString::number(row);
    }
    grid_->setVerticalHeaderLabels(indexes);

    auto* reset = new QPushButton("&Reset", this);
    reset->setObjectName("btnResetMsgs");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(reset);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(title);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);

    LoadDefaultMessages();
    // Connected only after the items exist, so creating them reports no edit; every later SetRow,
    // from Reset or LoadFrom, does emit edited.
    connect(grid_, &QTableWidget::itemChanged, this, &MessagesPage::edited);
    connect(reset, &QPushButton::clicked, this, &MessagesPage::ResetMessages);
}

void MessagesPage::LoadDefaultMessages() { defaults_ = DefaultMessages(); }

void MessagesPage::ResetMessages()
{
    for (int row = 0; row < kMessageCount; ++row)
        SetRow(row, defaults_[static_cast<size_t>(row)]);
}

void MessagesPage::Reset() { ResetMessages(); }

void MessagesPage::SetRow(int row, const std::string& text)
{
    grid_->item(row, 0)->setText(QString::fromStdString(text));
}

// `index` must lie in 0..kMessageCount - 1.
std::string MessagesPage::Message(int index) const { return grid_->item(index, 0)->text().toStdString(); }

void MessagesPage::SaveTo(vellum::TvlClient& client) const
{
    // Always writes exactly kMessageCount texts, replacing whatever MsgStrs held before.
    client.MsgStrs.clear();
    for (int row = 0; row < kMessageCount; ++row)
        client.MsgStrs.push_back(Message(row));
}

void MessagesPage::LoadFrom(const vellum::TvlClient& client)
{
    // A file with fewer texts leaves the remaining rows as they were, and extra texts are ignored.
    // For example, 30 stored texts fill rows 0–29, and rows 30–34 keep their current contents.
    const int lines = std::min(kMessageCount, static_cast<int>(client.MsgStrs.size()));
    for (int row = 0; row < lines; ++row)
        SetRow(row, client.MsgStrs[static_cast<size_t>(row)]);
}

// A text wider than its cell shows in full as a tooltip.
bool MessagesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = grid_->indexAt(help->pos());
        const QString text = index.isValid() ? index.data().toString() : QString();
        // The 8 pixels give the cell some slack before a tooltip is shown. The text is escaped so
        // that a message holding < or & appears literally instead of being read as rich text.
        if (!text.isEmpty() && grid_->fontMetrics().horizontalAdvance(text) + 8 > grid_->visualRect(index).width())
            QToolTip::showText(help->globalPos(), text.toHtmlEscaped(), grid_->viewport());
        else
            QToolTip::hideText();
        // The event is consumed either way, so the table's own tooltip never appears over the
        // viewport.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vellum::manager
