#pragma once
// The prompter of the GUI programs: Qt's message boxes and file dialogs, each preceded by the
// system sound of its kind.
#include "platform/Prompter.h"

class QWidget;

namespace vellum::platform {

class QtPrompter : public Prompter {
public:
    // Dialogs are owned by the application's active window, or by `parent` when given.
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}

    MsgResult Message(MsgKind kind, const std::string& title, const std::string& text,
                      MsgButtons buttons) override;
    std::optional<std::string> OpenFile(const std::string& title, const std::string& startDir,
                                        const std::string& filter) override;
    std::optional<std::string> SaveFile(const std::string& title, const std::string& startPath,
                                        const std::string& filter) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& startDir) override;
    std::optional<Login> AskLogin(const std::string& title, const std::string& resource) override;

private:
    QWidget* Owner() const;
    QWidget* parent_;
};

}  // namespace vellum::platform
