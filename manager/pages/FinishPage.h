#pragma once
// Finish page: the deployment instructions, shown read-only with their bold runs.
#include <QWidget>
#include <vector>

#include "manager/pages/Instructions.h"

class QTextEdit;

namespace vellum::manager {

class FinishPage : public QWidget {
    Q_OBJECT
public:
    explicit FinishPage(QWidget* parent = nullptr);

    // Replaces the text shown by `lines`, one paragraph per line.
    void ShowInstructions(const std::vector<TextLine>& lines);
    void Clear();

private:
    QTextEdit* RichEdit1_;
};

}  // namespace vellum::manager
