#include "sources/EditorConfig.h"

#include "sources/ProfileFile.h"

namespace drennik {
namespace {

constexpr const char* kOptionSection = "EditorOption";
constexpr const char* kConfigSection = "Config";

// The comment that follows DefSaveCharSet, spelled as a UTF-8 literal so the
// bytes do not depend on the compiler's execution character set.
constexpr char8_t kCharSetComment[] = u8" ;存档的默认语言 0表示简体中文版，1表示繁体中文版";

std::string CharSetValue(int charSet) {
  return std::to_string(charSet) + reinterpret_cast<const char*>(kCharSetComment);
}

}  // namespace

bool EndsWithPathSeparator(std::string_view path) {
  if (path.empty()) return false;
#ifdef _WIN32
  return path.back() == '\\' || path.back() == '/';
#else
  return path.back() == '/';
#endif
}

EditorSettings ReadEditorConfig(const std::filesystem::path& iniPath, EditorSettings current) {
  ProfileFile ini;
  ini.Load(iniPath);  // missing or unreadable: every key reads as its default

  if (ini.GetInt(kOptionSection, "DefSaveCharSet", current.DefSaveCharSet) == 1) current.DefSaveCharSet = 1;

  const int headerLen = ini.GetInt(kOptionSection, "IsCheckHeaderLen", current.IsCheckHeaderLen ? 1 : 0);
  if (headerLen == 0 || headerLen == 1) current.IsCheckHeaderLen = headerLen == 1;

  const int topMost = ini.GetInt(kOptionSection, "IsTopMost", current.IsTopMost ? 1 : 0);
  if (topMost == 0 || topMost == 1) current.IsTopMost = topMost == 1;

  const int editMode = ini.GetInt(kOptionSection, "TextBoxEditMode", current.TextBoxEditMode);
  if (editMode >= 0 && editMode <= 2) current.TextBoxEditMode = editMode;

  current.GamePath = ini.GetString(kConfigSection, "GamePath", "", kGamePathMaxChars);
  if (!current.GamePath.empty() && !EndsWithPathSeparator(current.GamePath)) current.GamePath += kPathSeparator;
  return current;
}

bool WriteEditorConfig(const std::filesystem::path& iniPath, const EditorSettings& settings) {
  ProfileFile ini;
  // Never replace a file whose contents could not be read: they would be lost.
  if (ini.Load(iniPath) == ProfileFile::LoadResult::Failed) return false;
  // A value the file cannot hold (a line break in GamePath) is left out; the
  // other keys are still written and the call reports the failure.
  bool allSet = ini.Set(kOptionSection, "DefSaveCharSet", CharSetValue(settings.DefSaveCharSet));
  allSet &= ini.Set(kOptionSection, "IsCheckHeaderLen", settings.IsCheckHeaderLen ? "1" : "0");
  allSet &= ini.Set(kOptionSection, "IsTopMost", settings.IsTopMost ? "1" : "0");
  allSet &= ini.Set(kOptionSection, "TextBoxEditMode", std::to_string(settings.TextBoxEditMode));
  allSet &= ini.Set(kConfigSection, "GamePath", settings.GamePath);
  return ini.Save(iniPath) && allSet;
}

}  // namespace drennik
