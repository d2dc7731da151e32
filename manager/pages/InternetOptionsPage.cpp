/*
 * Builds the Internet Options page and converts between its controls and a TvlClient. Two tables
 * describe the check boxes: each row gives a caption, the bit the box stands for in the saved
 * option set, and its default. The constructor creates the boxes in row order, so box i always
 * maps to row i. Reset applies the defaults, SaveTo packs the checked boxes into two bit sets, and
 * LoadFrom tests the same bits back into the boxes. In all three, the priority list's index
 * doubles as the TThreadPriority value.
 */
#include "manager/pages/InternetOptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "dialogs/NamedWidgets.h"
#include "manager/pages/NumberField.h"
#include "model/TvlClient.h"

namespace vellum::manager {

namespace {

// One check box: its caption, the bit position it sets in the option set, and whether Reset checks
// it.
struct Option {
    const char* caption;
    int bit;
    bool onByDefault;
};

// The third box is the last member of the set.
constexpr Option kInternet[9] = {
    {"Ignore Invalid Certificate", 0, false},
    {"Ignore Invalid Certificate Date", 1, false},
    {"Use secure transactions (SSL/PCT)", 9, false},
    {"Ignore Redirect to HTTP", 2, false},
    {"Ignore Redirect to HTTPS", 3, false},
    {"Keep Connection", 4, true},
    {"No Authentication", 5, false},
    {"No Auto Redirect", 6, false},
    {"No Cookies", 7, false},
};

constexpr Option kCache[7] = {
    {"Always Reload", 0, false},
    {"Reload If No Expiry Information", 1, true},
    {"Reload Updated Objects", 2, true},
    {"Pragma No Cache", 3, false},
    {"No Cache Write", 4, false},
    {"Create Temp Files If Can't Cache", 5, true},
    {"Use Cache If Net Fail", 6, false},
};

using gui::NewLabel;

// A group of check boxes in two columns, filled column by column.
QGroupBox* NewGroup(const char* name, const char* title, QCheckBox* const* boxes, int count, QWidget* parent)
{
    // The row count is count / 2, rounded up. For nine boxes that is 5, so box i goes to row i % 5
    // and column i / 5: boxes 0–4 fill the left column and 5–8 the right. Seven boxes split 4 and
    // 3.
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    auto* layout = new QGridLayout(group);
    layout->setContentsMargins(6, 4, 6, 4);
    const int rows = (count + 1) / 2;
    for (int i = 0; i < count; ++i)
        layout->addWidget(boxes[i], i % rows, i / rows);
    return group;
}

}  // namespace

QCheckBox* InternetOptionsPage::AddCheckBox(const char* name, const char* caption)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    // Every toggle reports an edit, including toggles made by Reset and LoadFrom when they change
    // a box's state.
    connect(box, &QCheckBox::toggled, this, &InternetOptionsPage::edited);
    return box;
}

InternetOptionsPage::InternetOptionsPage(QWidget* parent) : QWidget(parent)
{
    // Boxes are named cbInternetN and cbCacheN, counting from 1, which are the names the help
    // table uses.
    for (int i = 0; i < 9; ++i)
        cbInternet_[i] = AddCheckBox(QString("cbInternet%1").arg(i + 1).toLatin1().constData(), kInternet[i].caption);
    for (int i = 0; i < 7; ++i)
        cbCache_[i] = AddCheckBox(QString("cbCache%1").arg(i + 1).toLatin1().constData(), kCache[i].caption);

    neDelay_ = NewNumberField("neDelay", this);
    cbThread_ = new QComboBox(this);
    cbThread_->setObjectName("cbThread");
    cbThread_->addItems({" Low", " Normal", " High"});
    neBufferSize_ = NewNumberField("neBufferSize", this);
    // Apart from the boxes, only the delay and the priority report edits; the hidden buffer field
    // has no connection.
    connect(neDelay_, &QLineEdit::textChanged, this, &InternetOptionsPage::edited);
    connect(cbThread_, &QComboBox::currentIndexChanged, this, &InternetOptionsPage::edited);

    // The buffer size travels with the project but is not offered for editing.
    auto* bufferLabel = NewLabel("lblBufferSize", "Transfer Buffer Size:", this);
    auto* bufferDefault = NewLabel("lblBufferDefault", "Default: 4096", this);
    for (QWidget* hidden : {static_cast<QWidget*>(neBufferSize_), static_cast<QWidget*>(bufferLabel),
                            static_cast<QWidget*>(bufferDefault)})
        hidden->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(NewLabel("lblAutoXDelay", "Auto Check Delay:", this));
    bottom->addWidget(neDelay_);
    bottom->addSpacing(3 * style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
    bottom->addWidget(NewLabel("lblThreadPriority", "Thead Priority:", this));
    bottom->addWidget(cbThread_);
    bottom->addStretch(1);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->addWidget(NewGroup("gbInternet", " Internet Options ", cbInternet_, 9, this), 0, 0);
    grid->addWidget(NewGroup("gbCache", " Cache Options ", cbCache_, 7, this), 1, 0);
    grid->addLayout(bottom, 2, 0);
    // An empty stretching row below keeps the groups at the top of the page.
    grid->setRowStretch(3, 1);
}

void InternetOptionsPage::Reset()
{
    for (int i = 0; i < 9; ++i)
        cbInternet_[i]->setChecked(kInternet[i].onByDefault);
    for (int i = 0; i < 7; ++i)
        cbCache_[i]->setChecked(kCache[i].onByDefault);
    neDelay_->setText("2000");
    // This works only while the list's order, Low, Normal, High, matches the order of
    // TThreadPriority.
    cbThread_->setCurrentIndex(static_cast<int>(TThreadPriority::tpNormal));
    neBufferSize_->setText("4096");
}

void InternetOptionsPage::SaveTo(vellum::TvlClient& client) const
{
    // Both numbers are converted before anything is written, so a throw from WholeNumber leaves
    // `client` untouched.
    const std::int32_t delay = WholeNumber(neDelay_->text());
    const std::int32_t bufferSize = WholeNumber(neBufferSize_->text());

    TvlCacheOptions cache = 0;
    for (int i = 0; i < 7; ++i)
        if (cbCache_[i]->isChecked())
            cache |= static_cast<TvlCacheOptions>(1u << kCache[i].bit);
    TvlInternetOptions internet = 0;
    // For example, checking only the first and third internet boxes sets bits 0 and 9, so internet
    // = 1 + 512 = 513.
    for (int i = 0; i < 9; ++i)
        if (cbInternet_[i]->isChecked())
            internet |= static_cast<TvlInternetOptions>(1u << kInternet[i].bit);
    client.CacheOptions = cache;
    client.InternetOptions = internet;
    client.AutoCheckDelay = delay;
    client.TransferBufferSize = bufferSize;
    client.ThreadPriority = static_cast<TThreadPriority>(cbThread_->currentIndex());
}

void InternetOptionsPage::LoadFrom(const vellum::TvlClient& client)
{
    for (int i = 0; i < 7; ++i)
        cbCache_[i]->setChecked((client.CacheOptions >> kCache[i].bit) & 1u);
    // Bits that no box stands for, such as internet bit 8, are ignored here and are dropped by the
    // next SaveTo, which rebuilds both sets from the boxes alone.
    for (int i = 0; i < 9; ++i)
        cbInternet_[i]->setChecked((client.InternetOptions >> kInternet[i].bit) & 1u);
    neDelay_->setText(QString::number(client.AutoCheckDelay));
    neBufferSize_->setText(QString::number(client.TransferBufferSize));
    // A priority beyond the list (a damaged file) shows, and is saved back as, Normal.
    const int priority = static_cast<int>(client.ThreadPriority);
    cbThread_->setCurrentIndex(priority >= 0 && priority < cbThread_->count()
                                   ? priority
                                   : static_cast<int>(TThreadPriority::tpNormal));
}

}  // namespace vellum::manager
