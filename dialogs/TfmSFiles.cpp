#include "dialogs/TfmSFiles.h"

#include "model/TvlServer.h"

namespace vellum::dialogs {

TfmSFiles::TfmSFiles(QWidget* parent) : QDialog(parent)
{
    setObjectName("fmSFiles");
    setWindowTitle("Server File Setup");
    setModal(true);
}

bool TfmSFiles::Execute(vellum::TvlServer& server, const Target& target)
{
    Load(server, target);
    return exec() == QDialog::Accepted;
}

void TfmSFiles::Load(vellum::TvlServer& server, const Target& target)
{
    server_ = &server;
    target_ = target;
}

bool TfmSFiles::Finish() { return false; }

std::int64_t TfmSFiles::FileSizeOf(const std::string&) { return -1; }

void TfmSFiles::SetClock(std::function<QDateTime()>) {}

bool TfmSFiles::eventFilter(QObject* watched, QEvent* event) { return QDialog::eventFilter(watched, event); }

}  // namespace vellum::dialogs
