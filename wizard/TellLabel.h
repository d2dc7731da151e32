#pragma once
// A label that shortens a text that does not fit: with an ellipsis at the end, or, for paths,
// in the middle so that the file name stays readable.
#include <QLabel>

namespace vellum {

enum TEllipseType { etNone, etEndEllipse, etPathEllipse };

// `path` shortened to `width` pixels: the folder part loses characters in its middle and the
// last path component stays whole as long as it fits.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width);

class TellLabel : public QLabel {
    Q_OBJECT
public:
    explicit TellLabel(QWidget* parent = nullptr);

    void SetEllipseType(TEllipseType type);

    // The caption as it is drawn at the label's present width.
    QString ShownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TEllipseType ellipseType_ = etNone;
};

}  // namespace vellum
