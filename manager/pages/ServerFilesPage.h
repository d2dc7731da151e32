#pragma once
// Server Files page: one row per update-information entry, what the selected entry's server
// information file holds, and Setup through the server file setup dialog.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace vellum {
class TvlServer;
}
#include "dialogs/TfmSFiles.h"
#include "manager/pages/EntryList.h"
#include "platform/Prompter.h"

namespace vellum::manager {

class ProductPage;

class ServerFilesPage : public QWidget {
    Q_OBJECT
public:
    // `server` is the window's scratch object the files are read into (the dialog works on it
    // too); `product` gives the security stamp the dialog writes; `outputFolder` tells where the
    // entries' files lie (it follows the product's executable name).
    // `dialog` gives the one server file dialog, built only when first asked for.
    using DialogSource = std::function<vellum::dialogs::TfmSFiles&()>;
    // Its messages go through `prompter`.
    ServerFilesPage(platform::Prompter& prompter, vellum::TvlServer& server, const ProductPage& product,
                    DialogSource dialog, std::function<std::string()> outputFolder, QWidget* parent = nullptr);

    // Empties the list and the details.
    void Reset();
    // Entering the page: one row per name of the client update list, in order; the list gets
    // the focus and its first row is selected, Setup enabled only with rows.
    void OnShow(const std::vector<std::string>& entryNames);

    int RowCount() const;
    std::string RowText(int row) const;
    // Selects `row` and reads its details, also when it is selected already.
    void SelectRow(int row);

    // Setup (also a double click on the list while Setup is enabled): the dialog for the
    // selected row's file, then the row selected again so that its details show what was written.
    void Setup();
    // Completes the dialog's target before each opening (the update's local folder, signing).
    void SetTargetFiller(std::function<void(vellum::dialogs::TfmSFiles::Target&)> fill) { fillTarget_ = std::move(fill); }

    // Where the channel each entry publishes on is kept (model/Channel.h). The Channel field shows
    // the selected entry's; the details and Setup are of that channel's server file. Without a
    // store every entry is on stable and the field is disabled.
    struct ChannelStore {
        std::function<std::string(const std::string& entryName)> get;
        std::function<void(const std::string& entryName, const std::string& channel)> set;
    };
    void SetChannelStore(ChannelStore store);
    std::string ChannelOf(int row) const;
    // The server information file of `row` on its channel ("app_01-beta.inf").
    std::string FileOf(int row) const;

private:
    platform::Prompter& prompter_;

    QHBoxLayout* NewListRow();
    QGridLayout* NewDetailsGrid();
    QFrame* NewFileList();

    void ShowDetails(int row);
    void ClearDetails();
    // The Channel field's text for the selected entry, once edited: kept when it is a channel's
    // name, refused otherwise.
    void TakeChannel();
    void ShowChannel(int row);

    vellum::TvlServer& server_;
    const ProductPage& product_;
    DialogSource dialog_;
    std::function<std::string()> outputFolder_;
    std::function<void(vellum::dialogs::TfmSFiles::Target&)> fillTarget_;

    EntryNamesModel names_;
    // Set while the page itself moves the selection: the row is read once, by the page.
    bool quiet_ = false;
    QTableView* entriesView_;
    QPushButton* setupButton_;
    QComboBox* channelBox_;
    ChannelStore channels_;
    QLabel* methodLabel_;
    QLabel* folderLabel_;
    QLabel* dateLabel_;
    QLabel* versionLabel_;
    QPlainTextEdit* fileList_;
};

}  // namespace vellum::manager
