// The editor's hub: the record list and everything it shows and edits.
//
// The view owns the data manager, the game access object and the dialogs;
// it knows the data source (the game's memory, a save file or nothing), the
// kind shown, whether the data was changed, and it handles every menu
// command except About and the status bar toggle. The main window asks it
// which commands are enabled and checked before a menu opens and after every
// command, so a disabled command cannot be reached by its shortcut either.
#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "model/DataKinds.h"
#include "model/GameDataMgr.h"
#include "patches/Patches.h"
#include "sources/EditorConfig.h"
#include "sources/GameProcess.h"

class QTableView;
class QLabel;

namespace drennik {

class Prompter;
class RecordListModel;
class CHeaderOrderDlg;
class CDataEditDlg;
class CDataSearchDlg;
class CMsgEditDlg;
class CPatchSetDlg;

// What the record edit dialog is asked to do.
struct EditRequest {
  int kind = kDataKindCount;
  int layoutVariant = 0;
  std::uint32_t firstRecord = 0;
  std::vector<std::uint32_t> records;  // more than one when several are edited at once
  int textBoxEditMode = 0;
};

// The record edit dialog's answer: accepted, and its WriteResult (1 = a
// field was written).
struct EditResult {
  bool accepted = false;
  int writeResult = 0;
};

enum DataSource : int { kSourceGame = 0, kSourceSaveFile = 1, kSourceNone = 2 };

class CGameEditorView final : public QWidget {
  Q_OBJECT

 public:
  CGameEditorView(std::filesystem::path programFolder, Prompter* prompter, QWidget* parent = nullptr);
  ~CGameEditorView() override;

  // Start-up after the window exists: settings, column layout, game folder
  // (configuration, else registry, else the fallback), the archive.
  void InitialUpdate(const std::filesystem::path& fallbackGameFolder = {});
  // Writes DrennikEditor.ini (at shutdown).
  void WriteConfig() const;
  // Asks what to do with unsaved changes before the window closes; false
  // when closing should not happen.
  bool ConfirmClose();

  // Commands.
  void OnCommand(int id);
  bool IsCommandEnabled(int id) const;
  bool IsCommandChecked(int id) const;
  bool IsCheckable(int id) const;

  // The record list.
  void ShowKind(int kind, bool fold);
  void ClearList();
  void FoldColumnOrder(std::int32_t* target);
  void RefreshRow(int displayRow);
  std::vector<int> GetSelectedItems() const;  // display rows, top to bottom
  std::vector<std::uint32_t> ItemsToRecords(const std::vector<int>& items) const;
  void UpdateStatusPane(int part);
  void SortColumn(int column);

  // State other parts read.
  int CurrentKind() const { return currentKind_; }
  int DataSourceKind() const { return dataSource_; }
  bool DataModified() const { return dataModified_; }
  bool ArchiveModified() const { return archiveModified_; }
  bool LinkdataLoaded() const { return linkdataLoaded_; }
  int CharWidth() const { return charWidth_; }
  const std::filesystem::path& SavePath() const { return savePath_; }
  const EditorSettings& Settings() const { return settings_; }
  CGameDataMgr& DataManager() { return mgr_; }
  CMemOp& Game() { return mem_; }
  QTableView* Table() const { return table_; }
  CPatchSetDlg* PatchSetDialog() const { return patchSetDlg_.get(); }
  CMsgEditDlg* MsgEditDialog() const { return msgEditDlg_.get(); }
  CDataSearchDlg* SearchDialog() const { return searchDlg_.get(); }
  CDataEditDlg* EditDialog() const { return editDlg_.get(); }
  RecordListModel* Model() const { return model_; }
  bool IsGameSource() const { return dataSource_ == kSourceGame; }
  bool IsSaveFileSource() const { return dataSource_ != kSourceGame && dataSource_ != kSourceNone; }
  bool HasDataSource() const { return dataSource_ != kSourceNone; }
  bool HasDataKind() const { return currentKind_ >= 0 && currentKind_ < kDataKindCount; }
  bool PatchChecked(int row) const { return patchChecked_[static_cast<std::size_t>(row)]; }

  // Loads a save file as "打开存档" does with a chosen file.
  void OpenSaveFile(const std::filesystem::path& path) { LoadSave(path); }
  // Opens the edit dialog on the selected rows (double click, "多项修改").
  void EditSelection();

  // The status bar panes the view writes (1: selection count, 2: source, 3: path).
  void SetStatusPanes(QLabel* count, QLabel* source, QLabel* path);
  // Called when the user asks for the context menu at a global position.
  void ShowContextMenu(const QPoint& globalPos);

 signals:
  // The window's stacking changed (always on top).
  void topMostChanged(bool on);
  // Something that decides which commands are enabled or checked changed
  // (a command ran, the selection changed, an edit was made).
  void commandStateChanged();

 private:
  void RunCommand(int id);
  bool ConfirmDiscard();
  void EnterSource(int source, int gameVersion, const std::filesystem::path& savePath);
  void Attach();
  void Detach(bool fromMenu);
  void LoadSave(const std::filesystem::path& path);
  void OpenSave();
  void OpenSaveAutomatically();
  void SwitchToMemory();
  bool Save();  // true when written
  void SaveAs();
  void Refresh();
  void Reload();
  void SetGamePath();
  std::filesystem::path ArchivePath() const;
  bool GameExitedWithMessage();

  void InsertColumns(int kind);
  void BuildRows(int kind);
  void ComputeRow(std::uint32_t cacheRow, std::uint32_t record, const std::uint8_t* p, std::vector<int>* widths);
  int TextWidth(const char16_t* text) const;

  void CopyToClipboard();
  void SelectAll(int how);  // 0 all, 1 invert, 2 none
  void CopyRow(bool attack);
  void PasteRow(bool attack);
  void InitialiseGenerals();
  void WeaponsToLevel4();
  void RefreshSelectedRows(const std::vector<int>& items);

  void SaveLinkdataCommand();
  void ExportLinkdataCommand();
  void ImportLinkdataCommand();
  void PackageSettings();
  void ChooseColumns();
  void SaveLayout();
  void RestoreLayout();

  void TogglePatch(int id);
  void LoadPatchSettingsCommand();
  void SavePatchSettingsCommand();
  void PatchSettingsDialog();
  void ShowBattlefieldTexts();
  void FindRecords();
  void ChooseBattlefield();
  EditResult RunEditDialog(const EditRequest& request);
  bool GameRunningWithMessage();

  void DialogWithoutList(int kind, std::uint32_t record, int layoutVariant);

  std::filesystem::path programFolder_;
  Prompter* prompter_;
  QTableView* table_;
  RecordListModel* model_;
  std::unique_ptr<CHeaderOrderDlg> headerOrderDlg_;
  std::unique_ptr<CMsgEditDlg> msgEditDlg_;
  std::unique_ptr<CDataSearchDlg> searchDlg_;
  std::unique_ptr<CDataEditDlg> editDlg_;
  std::unique_ptr<CPatchSetDlg> patchSetDlg_;
  QLabel* countPane_ = nullptr;
  QLabel* sourcePane_ = nullptr;
  QLabel* pathPane_ = nullptr;

  CGameDataMgr mgr_;
  CMemOp mem_;
  EditorSettings settings_;

  int dataSource_ = kSourceNone;
  int gameVersion_ = kGameVersionCount;
  int currentKind_ = kDataKindCount;
  bool dataModified_ = false;
  bool archiveModified_ = false;  // archive tables edited since the last load or save
  bool linkdataLoaded_ = false;
  std::filesystem::path savePath_;
  int charWidth_ = 6;
  static constexpr int kColumnMargin = 15;
  std::array<bool, kPatchCount> patchChecked_{};
};

}  // namespace drennik
