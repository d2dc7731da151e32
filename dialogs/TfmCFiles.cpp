#include "dialogs/TfmCFiles.h"

namespace vellum::dialogs {

TfmCFiles::TfmCFiles(QWidget* parent) : QDialog(parent) { setWindowTitle("Client File Setup"); }

bool TfmCFiles::Execute(vellum::TvlClient& client, int editIndex, const Product& product)
{
    Load(client, editIndex, product);
    return exec() == QDialog::Accepted;
}

void TfmCFiles::Load(vellum::TvlClient& client, int editIndex, const Product&)
{
    client_ = &client;
    editIndex_ = editIndex;
}

bool TfmCFiles::Save() { return false; }

std::string TfmCFiles::ProposedFileName(const vellum::TvlClient&, const std::string&) { return {}; }

std::string BrowseForFolder(const std::string&) { return {}; }

}  // namespace vellum::dialogs
