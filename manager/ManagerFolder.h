#pragma once
// "The manager's folder": where output folders are made and where the file dialogs start; and
// whether the manager's program folder is the user's own to write.
#include <filesystem>

namespace vellum::manager {

// VELLUM_APP_DIR when set; otherwise the folder of the running executable when it is the user's
// own (IsOwnProgramFolder); otherwise $XDG_DATA_HOME/vellum (or ~/.local/share/vellum), created on
// first use.
std::filesystem::path ManagerFolder();

// Whether `folder`, the folder a copy of the manager runs from, is the running user's own, so
// that the manager may write into it (its output, its log, an update of itself). Decided by who
// owns it and where it lies, not by whether it can be written: the superuser can write anywhere.
// It is not when the manager runs as the superuser; when the folder lies below the system's
// program folders (/usr, /opt, /bin, /sbin, /snap); when the folder, or the running program in
// it, belongs to another user; when others than its owner may write it; or when it cannot be
// written at all.
bool IsOwnProgramFolder(const std::filesystem::path& folder);

}  // namespace vellum::manager
