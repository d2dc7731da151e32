#pragma once
// About page: what the manager is, its version, its maker and the maker's web address.
#include <QImage>
#include <QWidget>
#include <string>

namespace vellum::manager {

// The maker's name and web address, shown on the About page.
inline constexpr const char* kMakerName = "Tamsquill";
inline constexpr const char* kMakerAddress = "https://www.example.com/";

class AboutPage : public QWidget {
    Q_OBJECT
public:
    // `versionCaption`: "Version 1.01"; `icon`: the program icon, 32 x 32.
    AboutPage(const std::string& versionCaption, const QImage& icon, QWidget* parent = nullptr);
};

}  // namespace vellum::manager
