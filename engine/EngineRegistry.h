#pragma once
// The engine's state in the settings store: which build wrote it (InstallDate, InstallVersion)
// and which update that build regards as its own version (CheckedDate, CheckedVersion).
#include <string>

namespace vellum {

class TtqVellum;
class UpdateView;

// "HKEY_LOCAL_MACHINE\SOFTWARE\<title>\Vellum\<base>": title is the host title before its first
// "-" (trimmed) when it has one, base is the URL file name before its first ".". In both, "%",
// "\", "/", "]" and control characters are written as "%" and two hex digits ("A]B" as "A%5DB"),
// so that every title has a key of its own that the settings store can keep.
std::string EngineRegistryKey(const std::string& hostTitle, const std::string& urlFile);
// The key of a component that has a RegistryName: the name and the URL file are both taken whole
// ("-" and what follows, the extension), so that no two names or entries share a key.
std::string EngineRegistryKeyOfName(const std::string& name, const std::string& urlFile);
// The key of `component`'s state: of its RegistryName when it has one, else of its host title.
std::string EngineRegistryKeyOf(const TtqVellum& component);

// Adopts the recorded version when the state was written by this very build.
void ReadRegistryState(TtqVellum& component);

// Fires OnSetRegistry with the update's date and number, then (when UseRegistry is set) stores
// the running build and the update's version. Store failures are ignored.
void WriteRegistryState(TtqVellum& component, UpdateView* sender, std::string date, std::string number);

}  // namespace vellum
