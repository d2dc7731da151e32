#pragma once
// "The manager's folder": where output folders are made and where the file dialogs start.
#include <filesystem>

namespace vellum::manager {

// VELLUM_APP_DIR when set; otherwise the folder of the running executable when it is writable;
// otherwise $XDG_DATA_HOME/vellum (or ~/.local/share/vellum), created on first use.
std::filesystem::path ManagerFolder();

}  // namespace vellum::manager
