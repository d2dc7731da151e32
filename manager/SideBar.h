#pragma once
// The side bar of the main window: headed "Setup", groups of links that fold away by the arrow of their
// heading, one link per page. The link of the page shown carries the arrow glyph and a bold
// caption, every other link the dot glyph.
#include <QFrame>
#include <QString>
#include <map>
#include <utility>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace vellum::manager {

// One link: a glyph in front of a caption, clicked with the mouse or with Space/Enter.
class LinkView : public QWidget {
    Q_OBJECT
public:
    LinkView(const QString& caption, QWidget* parent = nullptr);

    QString caption() const;
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    QLabel* glyph() const { return glyph_; }
    QLabel* captionLabel() const { return caption_; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Under the pointer the caption is underlined, as links are.
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Reached by keyboard, the caption carries the style's focus frame.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void UpdateCaptionFont();

    QLabel* glyph_;
    QLabel* caption_;
    bool marked_ = false;
    bool hovered_ = false;
};

class SideBar : public QFrame {
    Q_OBJECT
public:
    explicit SideBar(QWidget* parent = nullptr);

    struct Link {
        int page;
        QString caption;
    };
    // Appends a group under `heading`; each link is named "lv" and its page number.
    void AddGroup(const QString& heading, const std::vector<Link>& links);
    // Pushes the groups to the top.
    void Finish();

    LinkView* link(int page) const;
    QString groupOf(int page) const;

signals:
    void linkClicked(int page);

private:
    QVBoxLayout* layout_;
    std::map<int, std::pair<LinkView*, QString>> links_;
};

}  // namespace vellum::manager
