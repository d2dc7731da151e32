#pragma once
// Product page: title, executable name, version and date stamp of the product, and the security
// stamp derived from the executable name.
#include <QDateTime>
#include <QWidget>
#include <string>

#include "platform/Prompter.h"

class QLabel;
class QLineEdit;

namespace vellum {
class TvlClient;
}

namespace vellum::manager {

class ProductPage : public QWidget {
    Q_OBJECT
public:
    // The file dialog of Browse goes through `prompter`.
    explicit ProductPage(platform::Prompter& prompter, QWidget* parent = nullptr);

    // Empties the stamp, then the four fields (emptying a non-empty name leaves the stamp of "").
    void Reset();
    // AppName, AppFile and SecurityCode.
    void SaveTo(vellum::TvlClient& client) const;
    // The stamp stored in the configuration replaces the computed one.
    void LoadFrom(const vellum::TvlClient& client);

    std::string Title() const;
    void SetTitle(const std::string& text);
    std::string ExecName() const;
    void SetExecName(const std::string& text);  // recomputes the security stamp
    std::string Version() const;
    void SetVersion(const std::string& text);
    std::string DateStamp() const;
    void SetDateStamp(const std::string& text);
    std::string SecurityStamp() const;
    void SetSecurityStamp(const std::string& text);

    // Folder the executable browser starts in; the application folder until set.
    void SetBrowseFolder(const std::string& folder);

    // "yyyy-mm-dd hh:nn:ss", the date stamp Generate puts in.
    static QString FormatDateStamp(const QDateTime& moment);

signals:
    void edited();
    void modifiedAlways();

private:
    void Generate();
    void Browse();

    platform::Prompter& prompter_;
    QLineEdit* eProduct1_;
    QLineEdit* eProduct2_;
    QLineEdit* eProduct3_;
    QLineEdit* eProduct4_;
    QLabel* ssLabel_;
    std::string browseFolder_;
};

}  // namespace vellum::manager
