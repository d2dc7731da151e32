#include "manager/pages/AboutPage.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vellum::manager {
namespace {

QLabel* NewTextLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// The product name drawn twice: a white copy 2 pixels right of and below the dark one, behind
// it, gives the name a light relief.
QWidget* ReliefName(QWidget* parent)
{
    auto* box = new QWidget(parent);
    QFont font("Arial");
    font.setPixelSize(29);
    auto* label18 = NewTextLabel("Label18", "Vellum", box);
    auto* label17 = NewTextLabel("Label17", "Vellum", box);
    for (QLabel* label : {label18, label17}) {
        label->setFont(font);
        label->adjustSize();
    }
    QPalette white = label18->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    label18->setPalette(white);
    label18->move(2, 2);
    label17->move(0, 0);
    label17->raise();
    box->setFixedSize(label17->width() + 2, label17->height() + 2);
    return box;
}

// A web address the keyboard reaches like a button: entering it other than by the mouse selects
// the link, so that it shows the focus and Enter opens it.
class LinkLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLabel::focusInEvent(event);
        if (event->reason() != Qt::MouseFocusReason && !hasSelectedText())
            focusNextPrevChild(event->reason() != Qt::BacktabFocusReason);
    }
};

}  // namespace

AboutPage::AboutPage(const std::string& versionCaption, const QImage& icon, QWidget* parent) : QWidget(parent)
{
    auto* image2 = new QLabel(this);
    image2->setObjectName("Image2");
    image2->setPixmap(QPixmap::fromImage(icon));
    image2->setFixedSize(32, 32);
    auto* label19 = NewTextLabel("Label19", "Automatic update manager and client software.", this);
    auto* label20 = NewTextLabel("Label20", QString::fromStdString(versionCaption), this);
    auto* label22 = NewTextLabel("Label22", kMakerName, this);
    // A link: blue and underlined with a hand cursor, opened in the default browser by Qt's
    // desktop services; it takes the keyboard focus like a button.
    auto* label23 = new LinkLabel(QString("<a href=\"%1\">%1</a>").arg(kMakerAddress), this);
    label23->setObjectName("Label23");
    label23->setTextFormat(Qt::RichText);
    label23->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label23->setOpenExternalLinks(true);

    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(image2, 0, Qt::AlignVCenter);
    title->addWidget(ReliefName(this), 0, Qt::AlignVCenter);
    title->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);
    column->addLayout(title);
    column->addSpacing(6);
    column->addWidget(label19);
    column->addWidget(label20);
    column->addSpacing(12);
    column->addWidget(label22);
    column->addWidget(label23, 0, Qt::AlignLeft);
    column->addStretch(1);
}

}  // namespace vellum::manager
