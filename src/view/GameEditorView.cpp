/*
 * Hosts the editor's table view and routes menu commands to three data sources: a running game's
 * memory (mem_), a save file, or the LINKDATA archive under the game folder. OnCommand checks
 * IsCommandEnabled, RunCommand dispatches, and commandStateChanged tells the owner to refresh
 * menus. ShowKind rebuilds the list by reading records through mgr_ and caching FormatField text
 * in RecordListModel, in a column order kept for each kind. Header drags are folded back into that
 * order before the list is rebuilt or the layout saved. Edits go through shared dialogs and set
 * dataModified_ or archiveModified_, which Save, ConfirmDiscard and ConfirmClose then consult.
 */
#include "view/GameEditorView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CommandIds.h"
#include "dialogs/DataEditDlg.h"
#include "dialogs/DataSearchDlg.h"
#include "dialogs/HeaderOrderDlg.h"
#include "dialogs/MsgEditDlg.h"
#include "dialogs/PatchSetDlg.h"
#include "model/ColumnLayout.h"
#include "model/LabelTables.h"
#include "model/SaveImage.h"
#include "model/SaveResets.h"
#include "model/ArchiveTables.h"
#include "patches/PatchSettings.h"
#include "sources/GameData.h"
#include "sources/GameFolder.h"
#include "sources/Linkdata.h"
#include "view/Prompter.h"
#include "view/RecordListModel.h"

namespace drennik {
namespace {

namespace fs = std::filesystem;
using Icon = Prompter::Icon;
using Answer = Prompter::Answer;

// Messages, as the editor words them.
const QString kAskSaveFirst = QStringLiteral("数据已经改动,是否要先保存?");
const QString kUseSaveCommand = QStringLiteral("请使用文件菜单下的保存命令\n选择保存到内存或文件");
const QString kAlreadyAttached = QStringLiteral("已经Attach到游戏");
const QString kGameNotFound = QStringLiteral("找不到游戏主程序，请确认它是否正在运行");
const QString kUnknownBuild = QStringLiteral("未知的游戏版本");
const QString kNotAttached = QStringLiteral("尚未Attach到游戏，无需Dettach");
const QString kDetachFailed = QStringLiteral("Dettach失败");
const QString kCannotOpenSave = QStringLiteral("无法打开存档\n请确认文件是否正确或正在被其它程序使用");
const QString kNoDocuments = QStringLiteral("未找到我的文档的路径");
const QString kSaveFailed = QStringLiteral("保存失败，请确认文件是否正被其它程序使用");
const QString kGameExited = QStringLiteral("你已经退出游戏");
const QString kChangedOutside = QStringLiteral("数据已经在编辑器外被改动!\n为防止错误，保存功能将被禁用");
const QString kSingleRowOnly = QStringLiteral("仅支持单行");
const QString kCopyRowFirst = QStringLiteral("请先复制行");
const QString kExportFailed = QStringLiteral("导出LINKDATA数据失败");
const QString kImportFailed = QStringLiteral("导入LINKDATA数据失败");
const QString kPatchFailed = QStringLiteral("打补丁失败");
const QString kPatchFileMissing = QStringLiteral("载入补丁设置出错（设定文件未找到）");
const QString kPatchFileNotSaved = QStringLiteral("保存补丁设置出错");
const QString kAskSaveBeforeClose = QStringLiteral("数据已经改动，退出前是否保存？");
const QString kSaveFilter = QStringLiteral("Drennik存档文件(Save.dat) (Save.dat save.dat SAVE.DAT)");

// The kind each data-kind command shows.
int KindOfCommand(int id) {
  switch (id) {
    case cmd::kShowGenerals: return GeneralsKind;
    case cmd::kShowGeneralWeapons: return GeneralWeaponsKind;
    case cmd::kShowBodyguards: return BodyguardsKind;
    case cmd::kShowShuraGlobal: return ShuraGlobalKind;
    case cmd::kShowShuraGeneral: return ShuraGeneralKind;
    case cmd::kShowShuraWeapons: return ShuraWeaponsKind;
    case cmd::kShowShuraBodyguards: return ShuraBodyguardsKind;
    case cmd::kShowFreeModeScores: return FreeModeScoresKind;
    case cmd::kShowMusouModeScores: return MusouModeScoresKind;
    case cmd::kShowMusouSaves: return MusouSavesKind;
    case cmd::kShowBattlefieldGenerals: return BattlefieldGeneralsKind;
    case cmd::kShowMotion: return MotionKind;
    case cmd::kShowAttack: return AttackKind;
    case cmd::kShowMoveEffects: return MoveEffectsKind;
    case cmd::kShowNpcGenerals: return NpcGeneralsKind;
    case cmd::kShowWeaponTable: return WeaponTableKind;
    case cmd::kShowAllyUnits: return AllyUnitsKind;
    case cmd::kShowAllyUnitInfo: return AllyUnitInfoKind;
    case cmd::kShowEnemyUnits: return EnemyUnitsKind;
    case cmd::kShowEnemyUnitInfo: return EnemyUnitInfoKind;
    default: return -1;
  }
}

// True for commands that need save data: show commands whose kind is a save kind, the items
// dialog, and every id in the challenge range. IsCommandEnabled enables these only while a save
// file or the game is the source.
bool IsSaveDataCommand(int id) {
  const int kind = KindOfCommand(id);
  return (kind >= 0 && IsSaveKind(kind)) || id == cmd::kItemsDialog ||
         (id >= cmd::kChallengeFirst && id <= cmd::kChallengeLast);
}

// True for commands that read or write the archive tables. IsCommandEnabled enables them only once
// LoadLinkdataTables has succeeded.
bool IsLinkdataCommand(int id) {
  const int kind = KindOfCommand(id);
  return (kind >= 0 && IsArchiveKind(kind)) || id == cmd::kChooseBattlefield || id == cmd::kSaveLinkdata ||
         id == cmd::kExportLinkdata || id == cmd::kImportLinkdata;
}

// Both conversions go through std::string. QString::fromStdString and toStdString treat it as
// UTF-8, while path::string uses the native narrow form.
QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }
fs::path P(const QString& s) { return fs::path(s.toStdString()); }

}  // namespace

// The table and its model are Qt children of this widget, and the dialogs are held by unique_ptr
// members. Only view settings and signal connections are made here; no data is read until
// InitialUpdate.
CGameEditorView::CGameEditorView(fs::path programFolder, Prompter* prompter, QWidget* parent)
    : QWidget(parent),
      programFolder_(std::move(programFolder)),
      prompter_(prompter),
      table_(new QTableView(this)),
      model_(new RecordListModel(this)),
      headerOrderDlg_(std::make_unique<CHeaderOrderDlg>(this)),
      msgEditDlg_(std::make_unique<CMsgEditDlg>(this)),
      searchDlg_(std::make_unique<CDataSearchDlg>(this)),
      editDlg_(std::make_unique<CDataEditDlg>(this)),
      patchSetDlg_(std::make_unique<CPatchSetDlg>(this)) {
  // The edit dialog is handed the same mgr_ that BuildRows and RefreshRow read records through, so
  // the list and the dialog share one record store.
  editDlg_->SetManager(&mgr_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table_);
  table_->setModel(model_);
  // Selection is by whole rows and may span several rows. In-place editing is off, so edits happen
  // only through the edit dialog, opened by double-click or from the context menu.
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setShowGrid(true);
  table_->setWordWrap(false);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  table_->verticalHeader()->hide();
  // The row height is one font line plus 4 pixels, since the hidden vertical header still sets
  // each row's height.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  // Movable sections let the user drag columns. FoldColumnOrder later reads the visual order back
  // through logicalIndex.
  table_->horizontalHeader()->setSectionsMovable(true);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->horizontalHeader()->setStretchLastSection(false);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // A header click sorts the cached rows rather than selecting the column.
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CGameEditorView::SortColumn);
  // A click only refreshes the selected-count pane. Menu enabling follows the selection through
  // the selectionChanged connection below.
  connect(table_, &QTableView::clicked, this, [this] { UpdateStatusPane(0); });
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && HasDataKind()) EditSelection();
  });
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CGameEditorView::commandStateChanged);
  // The request position is in viewport coordinates, so it is mapped to global coordinates for
  // QMenu::exec.
  connect(table_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { ShowContextMenu(table_->viewport()->mapToGlobal(pos)); });
}

CGameEditorView::~CGameEditorView() = default;

// Any pane may be null; UpdateStatusPane returns without touching a pane that was never set.
void CGameEditorView::SetStatusPanes(QLabel* count, QLabel* source, QLabel* path) {
  countPane_ = count;
  sourcePane_ = source;
  pathPane_ = path;
}

// ---- start-up and shutdown ------------------------------------------------------

void CGameEditorView::InitialUpdate(const fs::path& fallbackGameFolder) {
  // Settings come from the ini next to the program, with the current settings_ passed in as well.
  // The saved column layout is read next, so the first list shown uses it.
  settings_ = ReadEditorConfig(programFolder_ / "DrennikEditor.ini", settings_);
  ReadLayoutFile(programFolder_ / "HeaderOrder.dat");
  // charWidth_ is the advance of the digit 1 in the table font. TextWidth and the dialogs turn
  // character counts into pixels by multiplying by it.
  charWidth_ = table_->fontMetrics().horizontalAdvance(QStringLiteral("1"));
  headerOrderDlg_->SetDialogFont(table_->font());
  headerOrderDlg_->SetCharWidth(charWidth_);
  patchSetDlg_->SetDialogFont(table_->font());
  patchSetDlg_->SetCharWidth(charWidth_);
  msgEditDlg_->SetDialogFont(table_->font());  // keeps the layout's own character width
  searchDlg_->SetDialogFont(table_->font());
  searchDlg_->SetCharWidth(charWidth_);
  editDlg_->SetDialogFont(table_->font());
  editDlg_->SetCharWidth(charWidth_);
  // Only the on state is signalled at start-up; when the setting is off, nothing is emitted.
  if (settings_.IsTopMost) emit topMostChanged(true);
  // The game folder is taken from the ini, then the registry, then the caller's fallback.
  // Appending an empty element to the fallback gives it a trailing separator, the same form
  // SetGamePath stores.
  if (settings_.GamePath.empty()) settings_.GamePath = ReadGameFolderFromRegistry();
  if (settings_.GamePath.empty() && !fallbackGameFolder.empty())
    settings_.GamePath = (fallbackGameFolder / "").string();
  // The result decides whether archive commands are enabled, through linkdataLoaded_.
  linkdataLoaded_ = LoadLinkdataTables(ArchivePath());
}

// Writes settings_ back to the same ini file that InitialUpdate read.
void CGameEditorView::WriteConfig() const { WriteEditorConfig(programFolder_ / "DrennikEditor.ini", settings_); }

// Returns true when the window may close. Example: if only the archive was edited, saveData is
// false and archiveModified_ is true, so the user is asked. Choosing save skips Save() and runs
// SaveLinkdataCommand, and if that write fails archiveModified_ stays set and the close is
// refused.
bool CGameEditorView::ConfirmClose() {
  // A MOV or ATK paste marks the data modified even with no save data open;
  // only save data that has somewhere to go counts here.
  const bool saveData = dataModified_ && HasDataSource();
  if (!saveData && !archiveModified_) return true;
  // Cancel keeps the window and Discard closes without writing. Any other answer falls through to
  // saving.
  switch (prompter_->AskSaveDiscardCancel(kAskSaveBeforeClose)) {
    case Answer::Cancel:
      return false;
    case Answer::Discard:
      return true;
    default:
      break;
  }
  // When saving fails or is refused the window stays, changes and all.
  if (saveData && !Save()) return false;
  if (archiveModified_) {
    SaveLinkdataCommand();
    if (archiveModified_) return false;
  }
  return true;
}

// The archive path is derived from settings_.GamePath on every call, so a new folder from
// SetGamePath is used by the next archive operation.
fs::path CGameEditorView::ArchivePath() const { return LinkdataPathIn(settings_.GamePath); }

// ---- commands ------------------------------------------------------------------

bool CGameEditorView::IsCheckable(int id) const {
  // Patch rows and the option toggles carry check marks; every other command is a plain action.
  return PatchRowOf(static_cast<std::uint32_t>(id)) >= 0 || id == cmd::kTraditionalChinese ||
         id == cmd::kAlwaysOnTop || id == cmd::kIgnoreHeaderWidth || id == cmd::kEditModeSet ||
         id == cmd::kEditModeAdd || id == cmd::kEditModeSubtract;
}

bool CGameEditorView::IsCommandChecked(int id) const {
  // A patch's check comes from patchChecked_, which is changed only after ApplyPatchRow succeeds.
  // The option checks read settings_.
  if (const int row = PatchRowOf(static_cast<std::uint32_t>(id)); row >= 0) return patchChecked_[static_cast<std::size_t>(row)];
  switch (id) {
    case cmd::kTraditionalChinese: return settings_.DefSaveCharSet == 1;
    case cmd::kAlwaysOnTop: return settings_.IsTopMost;
    // Checked means header width is ignored, which is the inverse of IsCheckHeaderLen.
    case cmd::kIgnoreHeaderWidth: return !settings_.IsCheckHeaderLen;
    case cmd::kEditModeSet: return settings_.TextBoxEditMode == 0;
    case cmd::kEditModeAdd: return settings_.TextBoxEditMode == 1;
    case cmd::kEditModeSubtract: return settings_.TextBoxEditMode == 2;
    default: return false;
  }
}

bool CGameEditorView::IsCommandEnabled(int id) const {
  // selected needs a kind on show and at least one selected row. All of the row commands in the
  // switch below depend on it.
  const bool selected = HasDataKind() && table_->selectionModel() && table_->selectionModel()->hasSelection();
  // Patch commands need the game process open. They are tested before the switch because their ids
  // are not listed in it.
  if (PatchRowOf(static_cast<std::uint32_t>(id)) >= 0) return mem_.IsOpen();
  switch (id) {
    // Switching to memory is offered only while a save file is shown and the game is also
    // attached.
    case cmd::kSwitchToMemory: return IsSaveFileSource() && mem_.IsOpen();
    case cmd::kSave: return HasDataSource() && dataModified_;
    case cmd::kSaveAs: return IsSaveFileSource();
    case cmd::kRefresh:
    // Refresh and Reload are blocked while edits are unsaved, so re-reading the source cannot
    // throw those edits away.
    case cmd::kReload: return HasDataKind() && !dataModified_;
    // Battlefield generals can be listed only from a running game.
    case cmd::kShowBattlefieldGenerals: return IsGameSource();
    case cmd::kCopyList:
    case cmd::kEditSelection:
    case cmd::kInitialiseGenerals:
    case cmd::kWeaponsToLevel4:
    case cmd::kCopyMotionRow:
    case cmd::kPasteMotionRow:
    case cmd::kCopyAttackRow:
    case cmd::kPasteAttackRow: return selected;
    case cmd::kSelectAll:
    case cmd::kInvertSelection:
    case cmd::kSelectNone:
    case cmd::kChooseColumns:
    case cmd::kFind: return HasDataKind();
    case cmd::kLoadPatchSettings:
    case cmd::kSavePatchSettings:
    case cmd::kPatchSettingsDialog: return mem_.IsOpen();
    case cmd::kBattlefieldTexts: return true;
    case cmd::kOther: return true;
    default: break;
  }
  // These fallbacks cover the broad command groups. A show command whose kind is neither a save
  // kind nor an archive kind drops through to enabled.
  if (IsSaveDataCommand(id)) return IsSaveFileSource() || IsGameSource();
  if (IsLinkdataCommand(id)) return linkdataLoaded_;
  return true;
}

void CGameEditorView::OnCommand(int id) {
  // The enabled test is repeated here, so a stale menu item or a shortcut does not run a disabled
  // command.
  if (!IsCommandEnabled(id)) return;
  RunCommand(id);
  emit commandStateChanged();
}

void CGameEditorView::RunCommand(int id) {
  // The tests run in a fixed order: show commands, then the challenge range, then patch ids, then
  // the fixed ids in the switch.
  if (const int kind = KindOfCommand(id); kind >= 0) {
    ShowKind(kind, true);
    return;
  }
  if (id >= cmd::kChallengeFirst && id <= cmd::kChallengeLast) {
    // The offset into the challenge range picks the record; for example, kChallengeFirst + 2 opens
    // record 2 of ChallengeScoresKind.
    DialogWithoutList(ChallengeScoresKind, static_cast<std::uint32_t>(id - cmd::kChallengeFirst), 0);
    return;
  }
  if (PatchRowOf(static_cast<std::uint32_t>(id)) >= 0) {
    TogglePatch(id);
    return;
  }
  switch (id) {
    case cmd::kAttach: Attach(); break;
    case cmd::kDetach: Detach(true); break;
    case cmd::kReattach:
      // Reattach passes false so that its detach shows no warnings, then attaches afresh.
      Detach(false);
      Attach();
      break;
    case cmd::kOpenSave: OpenSave(); break;
    case cmd::kOpenSaveAuto: OpenSaveAutomatically(); break;
    case cmd::kSwitchToMemory: SwitchToMemory(); break;
    case cmd::kSave: Save(); break;
    case cmd::kSaveAs: SaveAs(); break;
    case cmd::kRefresh: Refresh(); break;
    case cmd::kReload: Reload(); break;
    case cmd::kCopyList: CopyToClipboard(); break;
    case cmd::kSelectAll: SelectAll(0); break;
    case cmd::kInvertSelection: SelectAll(1); break;
    case cmd::kSelectNone: SelectAll(2); break;
    case cmd::kEditSelection: EditSelection(); break;
    case cmd::kInitialiseGenerals: InitialiseGenerals(); break;
    case cmd::kWeaponsToLevel4: WeaponsToLevel4(); break;
    case cmd::kCopyMotionRow: CopyRow(false); break;
    case cmd::kPasteMotionRow: PasteRow(false); break;
    case cmd::kCopyAttackRow: CopyRow(true); break;
    case cmd::kPasteAttackRow: PasteRow(true); break;
    case cmd::kSaveLinkdata: SaveLinkdataCommand(); break;
    case cmd::kExportLinkdata: ExportLinkdataCommand(); break;
    case cmd::kImportLinkdata: ImportLinkdataCommand(); break;
    case cmd::kPackageSettings: PackageSettings(); break;
    case cmd::kChooseColumns: ChooseColumns(); break;
    case cmd::kSaveLayout: SaveLayout(); break;
    case cmd::kRestoreLayout: RestoreLayout(); break;
    case cmd::kLoadPatchSettings: LoadPatchSettingsCommand(); break;
    case cmd::kSavePatchSettings: SavePatchSettingsCommand(); break;
    case cmd::kPatchSettingsDialog: PatchSettingsDialog(); break;
    case cmd::kBattlefieldTexts: ShowBattlefieldTexts(); break;
    case cmd::kFind: FindRecords(); break;
    case cmd::kItemsDialog: DialogWithoutList(ItemsKind, 0, CDataEditDlg::kItemList); break;
    case cmd::kChooseBattlefield: ChooseBattlefield(); break;
    // This option only ever sets the charset to 1. LoadSave and Reload pass that value to
    // LoadSaveFile.
    case cmd::kTraditionalChinese: settings_.DefSaveCharSet = 1; break;
    case cmd::kAlwaysOnTop:
      settings_.IsTopMost = !settings_.IsTopMost;
      emit topMostChanged(settings_.IsTopMost);
      break;
    // The option toggles flip their settings_ field, and IsCommandChecked reads the same field
    // back for the check mark.
    case cmd::kIgnoreHeaderWidth: settings_.IsCheckHeaderLen = !settings_.IsCheckHeaderLen; break;
    case cmd::kEditModeSet: settings_.TextBoxEditMode = 0; break;
    case cmd::kEditModeAdd: settings_.TextBoxEditMode = 1; break;
    case cmd::kEditModeSubtract: settings_.TextBoxEditMode = 2; break;
    case cmd::kSetGamePath: SetGamePath(); break;
    case cmd::kHelpReadme: prompter_->OpenDocument(Q(programFolder_ / "Readme.txt")); break;
    case cmd::kHelpChangeLog: prompter_->OpenDocument(Q(programFolder_ / "ChangeLog.txt")); break;
    case cmd::kHelpFaq: prompter_->OpenDocument(Q(programFolder_ / "FAQ.txt")); break;
    default: break;
  }
}

// ---- data sources ----------------------------------------------------------------

bool CGameEditorView::ConfirmDiscard() {
  // Returns whether the caller may drop the current data. Answering yes does not save anything: it
  // points the user to the save command and cancels the action, so only a no answer lets the
  // caller continue.
  if (!dataModified_) return true;
  if (prompter_->Message(kAskSaveFirst, Icon::Question, true) == Answer::Yes) {
    prompter_->Message(kUseSaveCommand, Icon::Information);
    return false;
  }
  return true;
}

// Common entry to a new source. The header order is folded while the old list still exists,
// because FoldColumnOrder does nothing once the model's column count no longer matches. Flags and
// version are then reset, currentKind_ is set to kDataKindCount, the generals list is shown, and
// all three panes are refreshed.
void CGameEditorView::EnterSource(int source, int gameVersion, const fs::path& savePath) {
  FoldColumnOrder(nullptr);
  dataModified_ = false;
  dataSource_ = source;
  gameVersion_ = gameVersion;
  mgr_.GameVersion = gameVersion;
  // Every new source starts with text charset 1 in the manager.
  mgr_.TextCharset = 1;
  savePath_ = savePath;
  currentKind_ = kDataKindCount;
  ClearList();
  ShowKind(GeneralsKind, true);
  UpdateStatusPane(0);
  UpdateStatusPane(1);
  UpdateStatusPane(2);
}

void CGameEditorView::Attach() {
  if (!ConfirmDiscard()) return;
  if (mem_.IsOpen()) {
    prompter_->Message(kAlreadyAttached, Icon::Warning);
    return;
  }
  // If attaching fails, nothing changes. If the build is unrecognised, the game is detached again
  // at once, so a failed attach leaves mem_ closed.
  if (!mem_.AttachToGame()) {
    prompter_->Message(kGameNotFound, Icon::Warning);
    return;
  }
  const int version = DetectGameVersion(mem_);
  if (version >= kGameVersionCount) {
    prompter_->Message(kUnknownBuild, Icon::Error);
    mem_.Detach();
    return;
  }
  // The change stamp is reset before game data is first read. SwitchToMemory and Reload do the
  // same before they re-read memory.
  LastChangeStamp() = -1;
  EnterSource(kSourceGame, version, {});
}

// fromMenu chooses whether problems are reported to the user. Even when Detach returns an error,
// the view state below is still cleared.
void CGameEditorView::Detach(bool fromMenu) {
  if (!ConfirmDiscard()) return;
  if (!mem_.IsOpen()) {
    if (fromMenu) prompter_->Message(kNotAttached, Icon::Warning);
    return;
  }
  if (mem_.Detach() < 0 && fromMenu) prompter_->Message(kDetachFailed, Icon::Error);
  FoldColumnOrder(nullptr);
  dataModified_ = false;
  // kGameVersionCount marks no version; it is the same bound that Attach treats as an unknown
  // build.
  gameVersion_ = kGameVersionCount;
  mgr_.GameVersion = kGameVersionCount;
  dataSource_ = kSourceNone;
  currentKind_ = kDataKindCount;
  savePath_.clear();
  ClearList();
  UpdateStatusPane(0);
  UpdateStatusPane(1);
  UpdateStatusPane(2);
}

void CGameEditorView::LoadSave(const fs::path& path) {
  // LoadSaveFile returns a format code, and EnterSource stores it as dataSource_. Save files are
  // always entered with game version 0.
  const int format = LoadSaveFile(path, settings_.DefSaveCharSet, mgr_);
  if (format == kSaveFormatFailed) {
    prompter_->Message(kCannotOpenSave, Icon::Error);
    return;
  }
  EnterSource(format, 0, path);
}

void CGameEditorView::OpenSave() {
  if (!ConfirmDiscard()) return;
  // The open dialog is given filter index 1, the single save filter.
  int filterIndex = 1;
  const auto chosen = prompter_->OpenFile(kSaveFilter, filterIndex);
  if (!chosen) return;
  LoadSave(P(*chosen));
}

void CGameEditorView::OpenSaveAutomatically() {
  if (!ConfirmDiscard()) return;
  // DefaultSavePath gives nothing when the documents folder cannot be found; that is reported
  // before any load is tried.
  const auto path = DefaultSavePath();
  if (!path) {
    prompter_->Message(kNoDocuments, Icon::Error);
    return;
  }
  LoadSave(*path);
}

// Re-enters game mode on the existing attachment and detects the version again. An unknown build
// reports an error and leaves the save file shown.
void CGameEditorView::SwitchToMemory() {
  if (!ConfirmDiscard()) return;
  if (GameExitedWithMessage()) return;
  const int version = DetectGameVersion(mem_);
  if (version >= kGameVersionCount) {
    prompter_->Message(kUnknownBuild, Icon::Error);
    return;
  }
  LastChangeStamp() = -1;
  EnterSource(kSourceGame, version, {});
}

bool CGameEditorView::GameExitedWithMessage() {
  if (!mem_.GameHasExited()) return false;
  prompter_->Message(kGameExited, Icon::Error);
  return true;
}

// Returns true when nothing remains to save. In game mode only Written counts as success.
// ChangedOutside clears the flag but returns false after its warning, while Exited and Failed keep
// the changes marked. In file mode the data is written back to savePath_ in the format it was read
// in.
bool CGameEditorView::Save() {
  if (!dataModified_) return true;
  if (IsGameSource()) {
    switch (SaveToGame(mem_, mgr_)) {
      case GameSaveResult::Written:
        dataModified_ = false;
        return true;
      case GameSaveResult::Exited:
        prompter_->Message(kGameExited, Icon::Error);
        break;
      case GameSaveResult::ChangedOutside:
        prompter_->Message(kChangedOutside, Icon::Warning);
        dataModified_ = false;
        break;
      case GameSaveResult::Failed:
        // Unlike the game's own tools we know the write failed: say so and
        // keep the changes marked.
        prompter_->Message(kSaveFailed, Icon::Error);
        break;
    }
    return false;
  }
  // dataSource_ serves as the save format here, because LoadSave stored the format code in it.
  if (!WriteSaveFile(savePath_, dataSource_)) {
    prompter_->Message(kSaveFailed, Icon::Error);
    return false;
  }
  dataModified_ = false;
  return true;
}

// Always writes with kSaveFormatFile, whatever format was read. After a successful write, the
// chosen path becomes savePath_ and the path pane is updated.
void CGameEditorView::SaveAs() {
  if (!IsSaveFileSource()) return;
  const auto chosen = prompter_->SaveFile(kSaveFilter);
  if (!chosen) return;
  if (!WriteSaveFile(P(*chosen), kSaveFormatFile)) {
    prompter_->Message(kSaveFailed, Icon::Error);
    return;
  }
  dataModified_ = false;
  savePath_ = P(*chosen);
  UpdateStatusPane(2);
}

// Rebuilds the current list from the data in hand; in game mode BuildRows reads memory first.
void CGameEditorView::Refresh() {
  if (HasDataKind()) ShowKind(currentKind_, true);
}

// Clears the modified flag, then re-reads only the source behind the current kind. Save kinds come
// from the game or the file, archive kinds from the archive (which also clears archiveModified_),
// and other kinds in game mode are re-read after a stamp reset. If the file fails to load, the
// method returns before rebuilding the list.
void CGameEditorView::Reload() {
  dataModified_ = false;
  if (IsSaveKind(currentKind_)) {
    // In memory mode the save data comes from the game: read it again
    // rather than a save file that is not there.
    if (IsGameSource()) {
      LastChangeStamp() = -1;
    } else if (LoadSaveFile(savePath_, settings_.DefSaveCharSet, mgr_) == kSaveFormatFailed) {
      prompter_->Message(kCannotOpenSave, Icon::Error);
      return;
    }
  } else if (IsArchiveKind(currentKind_)) {
    LoadLinkdataTables(ArchivePath());
    archiveModified_ = false;
  } else if (IsGameSource()) {
    LastChangeStamp() = -1;
  }
  if (HasDataKind()) ShowKind(currentKind_, true);
}

// Stores the chosen folder with a trailing native separator, the same form InitialUpdate stores. A
// folder string that already ends in one is left as it is.
void CGameEditorView::SetGamePath() {
  const auto chosen = prompter_->PickFolder(QStringLiteral("请选择游戏路径"));
  if (!chosen) return;
  std::string path = P(*chosen).string();
  if (!path.empty() && path.back() != static_cast<char>(fs::path::preferred_separator))
    path.push_back(static_cast<char>(fs::path::preferred_separator));
  settings_.GamePath = path;
}

// ---- the list ---------------------------------------------------------------------

void CGameEditorView::ClearList() {
  model_->Clear();
}

// Rebuilds the whole list for kind. fold saves header drags into the old kind's order first.
// ChooseColumns and RestoreLayout pass false because they have just replaced the stored order,
// which the old header must not overwrite. Repaints are off while rows are built, and a game that
// has exited leaves the list untouched.
void CGameEditorView::ShowKind(int kind, bool fold) {
  if (IsGameSource() && GameExitedWithMessage()) return;
  if (fold) FoldColumnOrder(nullptr);
  table_->setUpdatesEnabled(false);
  ClearList();
  currentKind_ = kind;
  // The text arena is reset before BuildRows formats the new cells into the model.
  mgr_.ResetTextArena();
  BuildRows(kind);
  table_->setUpdatesEnabled(true);
  table_->viewport()->update();
  UpdateStatusPane(0);
}

// Returns the pixel width of a text: display length times charWidth_, plus kColumnMargin. For
// example, a length of 5 with a char width of 7 gives 35 + kColumnMargin.
int CGameEditorView::TextWidth(const char16_t* text) const {
  return static_cast<int>(DisplayLength(text)) * charWidth_ + kColumnMargin;
}

// Formats every shown column j of one record. order[j] names the field, FormatField returns the
// sort value and sets text, and both go into the model cache at cacheRow. When widths is given,
// each entry grows to the widest text seen.
void CGameEditorView::ComputeRow(std::uint32_t cacheRow, std::uint32_t record, const std::uint8_t* p,
                                 std::vector<int>* widths) {
  const std::int32_t* order = GetColumnOrder(currentKind_);
  for (int j = 0; j < model_->ColumnsShown(); ++j) {
    const char16_t* text = nullptr;
    const std::int32_t v = FormatField(text, mgr_, currentKind_, record, static_cast<std::uint32_t>(order[j]), p);
    model_->SetCell(cacheRow, j, v, text);
    if (widths) (*widths)[static_cast<std::size_t>(j)] = std::max((*widths)[static_cast<std::size_t>(j)], TextWidth(text));
  }
}

// Fills the model for kind: headers in stored column order, then one cached row per present
// record. Records that fail IsRecordPresent are skipped, so the row count can be lower than
// GetRecordCount. In game mode memory is read into mgr_ before anything else.
void CGameEditorView::BuildRows(int kind) {
  const std::uint32_t n = GetColumnCount(kind);
  if (n == 0) return;
  if (IsGameSource()) ReadGameData(mem_, mgr_);
  const std::int32_t* order = GetColumnOrder(kind);
  QStringList headers;
  for (std::uint32_t j = 0; j < n; ++j)
    headers << QString::fromUtf16(GetHeaderText(kind, static_cast<std::uint32_t>(order[j])));
  const std::uint32_t count = GetRecordCount(kind, mgr_);
  model_->Begin(headers, count);
  // Columns start as wide as their header (unless the user turned that off
  // for lists of many columns) and grow to their widest cell.
  std::vector<int> widths(n);
  const QFontMetrics header(table_->horizontalHeader()->font());
  // With header checking on, or with at most 10 columns, a column starts at its header width.
  // Otherwise it starts at the margin alone. For example, 12 columns with the setting off are
  // sized by their cells only, while 8 columns always fit their headers.
  for (std::uint32_t j = 0; j < n; ++j)
    widths[j] = (settings_.IsCheckHeaderLen || n <= 10) ? header.horizontalAdvance(headers[static_cast<int>(j)]) + kColumnMargin
                                                        : kColumnMargin;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = GetRecordChecked(kind, i, mgr_);
    if (!IsRecordPresent(p, i, kind, mgr_)) continue;
    ComputeRow(model_->AddRow(i), i, p, &widths);
  }
  model_->End();
  // Widths are applied after End, once every row has been measured.
  for (std::uint32_t j = 0; j < n; ++j) table_->setColumnWidth(static_cast<int>(j), widths[j]);
}

// Re-formats one displayed row after an edit. The display row maps to a cache row, which sorting
// may have moved, and the cache row maps to a record. Columns are widened to fit the new text but
// never narrowed.
void CGameEditorView::RefreshRow(int displayRow) {
  if (!model_->HasCaches() || model_->ColumnsShown() == 0 || displayRow < 0 || displayRow >= model_->rowCount())
    return;
  const std::uint32_t cacheRow = model_->CacheRow(displayRow);
  const std::uint32_t record = model_->RecordOfCacheRow(cacheRow);
  const std::uint8_t* p = GetRecordChecked(currentKind_, record, mgr_);
  if (!IsRecordPresent(p, record, currentKind_, mgr_)) return;
  std::vector<int> widths(static_cast<std::size_t>(model_->ColumnsShown()), 0);
  ComputeRow(cacheRow, record, p, &widths);
  for (int j = 0; j < model_->ColumnsShown(); ++j)
    if (table_->columnWidth(j) < widths[static_cast<std::size_t>(j)]) table_->setColumnWidth(j, widths[static_cast<std::size_t>(j)]);
  model_->RowChanged(displayRow);
}

// Folds the header's visual order into a column order array. With a null target it rewrites the
// kind's stored order; with a target it copies the stored order there first and rewrites only the
// copy. Example: stored {4,7,2}, with logicalIndex giving 2,0,1 for visual 0,1,2, yields {2,4,7}.
// Nothing happens unless the model shows exactly the kind's column count.
void CGameEditorView::FoldColumnOrder(std::int32_t* target) {
  if (!HasDataKind()) return;
  const auto n = static_cast<int>(GetColumnCount(currentKind_));
  std::int32_t* order = GetColumnOrder(currentKind_);
  if (!order || n == 0 || model_->ColumnsShown() != n) return;
  if (target) std::copy(order, order + n, target);
  std::int32_t* dest = target ? target : order;
  const QHeaderView* header = table_->horizontalHeader();
  std::vector<std::int32_t> old(dest, dest + n);
  for (int k = 0; k < n; ++k) dest[k] = old[static_cast<std::size_t>(header->logicalIndex(k))];
}

// Sorts the cached rows by the clicked column, then scrolls to the first selected row so the
// selection stays in view.
void CGameEditorView::SortColumn(int column) {
  if (!model_->HasCaches()) return;
  model_->SortByColumn(column);
  const auto selected = GetSelectedItems();
  if (!selected.empty()) table_->scrollTo(model_->index(selected.front(), 0));
}

// Returns the selected display rows in ascending order. The result is empty when no kind is shown.
std::vector<int> CGameEditorView::GetSelectedItems() const {
  std::vector<int> rows;
  if (!HasDataKind() || !table_->selectionModel()) return rows;
  for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Maps display rows to record numbers through the model, keeping the order of items.
std::vector<std::uint32_t> CGameEditorView::ItemsToRecords(const std::vector<int>& items) const {
  std::vector<std::uint32_t> records;
  for (int item : items) records.push_back(model_->RecordOfRow(item));
  return records;
}

// part 0 shows the selected count, 1 the source, and 2 the save path. In game mode, any version
// other than 0 leaves the source pane blank.
void CGameEditorView::UpdateStatusPane(int part) {
  switch (part) {
    case 0: {
      if (!countPane_) return;
      const auto selected = GetSelectedItems();
      countPane_->setText(selected.empty() ? QString() : QStringLiteral("共有%1项被选择").arg(selected.size()));
      break;
    }
    case 1:
      if (!sourcePane_) return;
      if (IsGameSource())
        sourcePane_->setText(gameVersion_ == 0 ? QStringLiteral("Drennik繁体版1.0") : QString());
      else if (IsSaveFileSource())
        sourcePane_->setText(QStringLiteral("Drennik存档文件"));
      else
        sourcePane_->clear();
      break;
    case 2:
      if (!pathPane_) return;
      pathPane_->setText(IsSaveFileSource() ? Q(savePath_) : QString());
      break;
    default: break;
  }
}

// The menu is built afresh each time. Each item takes its enabled state from IsCommandEnabled and
// runs through OnCommand, so menu items and other commands share the same checks. Kind-specific
// items follow the multi-edit entry.
void CGameEditorView::ShowContextMenu(const QPoint& globalPos) {
  UpdateStatusPane(0);
  if (!HasDataKind()) return;
  QMenu menu(this);
  auto add = [this, &menu](int id, const QString& text) {
    QAction* a = menu.addAction(text);
    a->setEnabled(IsCommandEnabled(id));
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  };
  add(cmd::kEditSelection, QStringLiteral("多项修改"));
  switch (currentKind_) {
    case GeneralsKind:
      menu.addSeparator();
      add(cmd::kInitialiseGenerals, QStringLiteral("武将初始化"));
      break;
    case GeneralWeaponsKind:
      menu.addSeparator();
      add(cmd::kWeaponsToLevel4, QStringLiteral("武器Lv4化"));
      break;
    case MotionKind:
      menu.addSeparator();
      add(cmd::kCopyMotionRow, QStringLiteral("复制当前行"));
      add(cmd::kPasteMotionRow, QStringLiteral("粘贴当前行"));
      break;
    case AttackKind:
      menu.addSeparator();
      add(cmd::kCopyAttackRow, QStringLiteral("复制当前行"));
      add(cmd::kPasteAttackRow, QStringLiteral("粘贴当前行"));
      break;
    default: break;
  }
  menu.exec(globalPos);
}

// ---- editing -------------------------------------------------------------------------

void CGameEditorView::EditSelection() {
  // A single selection passes only firstRecord; several rows also pass the full record list. A
  // writeResult of 0 means nothing was written. Archive kinds mark the archive modified for any
  // non-zero result, while other kinds mark the data modified only when it is 1.
  const std::vector<int> items = GetSelectedItems();
  if (items.empty()) return;
  const std::vector<std::uint32_t> records = ItemsToRecords(items);
  EditRequest request;
  request.kind = currentKind_;
  request.firstRecord = records.front();
  if (records.size() > 1) request.records = records;
  request.textBoxEditMode = settings_.TextBoxEditMode;
  const EditResult result = RunEditDialog(request);
  if (!result.accepted || result.writeResult == 0) return;
  RefreshSelectedRows(items);
  if (IsArchiveKind(currentKind_))
    archiveModified_ = true;
  else if (result.writeResult == 1)
    dataModified_ = true;
  emit commandStateChanged();
}

// Opens the edit dialog for a record that is not in the list, so no rows are refreshed. Only a
// writeResult of 1 marks the data modified.
void CGameEditorView::DialogWithoutList(int kind, std::uint32_t record, int layoutVariant) {
  EditRequest request;
  request.kind = kind;
  request.firstRecord = record;
  request.layoutVariant = layoutVariant;
  request.textBoxEditMode = settings_.TextBoxEditMode;
  const EditResult result = RunEditDialog(request);
  if (result.accepted && result.writeResult == 1) dataModified_ = true;
}

void CGameEditorView::RefreshSelectedRows(const std::vector<int>& items) {
  for (int item : items) RefreshRow(item);
}

// ---- clipboard, selection, row commands -------------------------------------------

void CGameEditorView::CopyToClipboard() {
  // Builds tab-separated text from the cached cells: the header line, then the selected rows in
  // display order. Every field is followed by a tab, so each line ends in a tab before its
  // newline.
  const std::vector<int> items = GetSelectedItems();
  if (!HasDataKind() || items.empty()) return;
  const int n = model_->ColumnsShown();
  QString text;
  for (int j = 0; j < n; ++j) text += model_->headerData(j, Qt::Horizontal, Qt::DisplayRole).toString() + u'\t';
  text += u'\n';
  for (int item : items) {
    const std::uint32_t row = model_->CacheRow(item);
    for (int j = 0; j < n; ++j) text += QString::fromUtf16(model_->Text(row, j)) + u'\t';
    text += u'\n';
  }
  QApplication::clipboard()->setText(text);
}

// how 0 selects all rows, 1 inverts the selection, and any other value clears it. With no rows or
// columns, only the count pane is refreshed.
void CGameEditorView::SelectAll(int how) {
  QItemSelectionModel* sel = table_->selectionModel();
  if (!sel || model_->rowCount() == 0 || model_->columnCount() == 0) {
    UpdateStatusPane(0);
    return;
  }
  // One range covers every cell; the Rows flag then extends the action to whole rows.
  const QItemSelection all(model_->index(0, 0), model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
  const auto flags = how == 0   ? QItemSelectionModel::Select
                     : how == 1 ? QItemSelectionModel::Toggle
                                : QItemSelectionModel::Deselect;
  sel->select(all, flags | QItemSelectionModel::Rows);
  UpdateStatusPane(0);
}

// attack chooses the attack clipboard instead of the motion one. Exactly one row must be selected.
void CGameEditorView::CopyRow(bool attack) {
  const std::vector<int> items = GetSelectedItems();
  if (items.size() != 1) {
    prompter_->Message(kSingleRowOnly, Icon::Error);
    return;
  }
  const std::uint32_t r = model_->RecordOfRow(items.front());
  attack ? CopyAttackRecord(r) : CopyMotionRecord(r);
}

void CGameEditorView::PasteRow(bool attack) {
  // The clipboard is checked before the selection, so an empty clipboard is reported first.
  if (!(attack ? AttackClipboardFilled() : MotionClipboardFilled())) {
    prompter_->Message(kCopyRowFirst, Icon::Error);
    return;
  }
  const std::vector<int> items = GetSelectedItems();
  if (items.size() != 1) {
    prompter_->Message(kSingleRowOnly, Icon::Error);
    return;
  }
  const std::uint32_t r = model_->RecordOfRow(items.front());
  attack ? PasteAttackRecord(r) : PasteMotionRecord(r);
  RefreshRow(items.front());
  // A paste marks the data modified (as the game editor always did) and the
  // archive as edited, so closing asks to save it.
  dataModified_ = true;
  archiveModified_ = true;
}

// Initialises every selected record, refreshes those rows and marks the data modified. Per-record
// results are not checked.
void CGameEditorView::InitialiseGenerals() {
  const std::vector<int> items = GetSelectedItems();
  if (items.empty()) return;
  for (std::uint32_t g : ItemsToRecords(items)) InitialiseGeneral(g);
  RefreshSelectedRows(items);
  dataModified_ = true;
}

void CGameEditorView::WeaponsToLevel4() {
  const std::vector<int> items = GetSelectedItems();
  if (items.empty()) return;
  // Raises every selected record's weapon the same way, then refreshes and marks the data
  // modified.
  for (std::uint32_t n : ItemsToRecords(items)) RaiseWeaponToLevel4(n);
  RefreshSelectedRows(items);
  dataModified_ = true;
}

// ---- the archive ----------------------------------------------------------------------

void CGameEditorView::SaveLinkdataCommand() {
  // archiveModified_ is cleared only when the write succeeds, which ConfirmClose relies on to
  // refuse closing.
  if (SaveLinkdata(ArchivePath()))
    archiveModified_ = false;
  else
    prompter_->Message(kSaveFailed, Icon::Error);
}

void CGameEditorView::ExportLinkdataCommand() {
  const auto folder = prompter_->PickFolder(QStringLiteral("请选择路径"));
  if (!folder) return;
  // The archive is written first so the export works from the edited tables. The export runs
  // whether or not that write succeeded.
  if (SaveLinkdata(ArchivePath())) archiveModified_ = false;
  if (!ExportLinkdata(ArchivePath(), P(*folder))) prompter_->Message(kExportFailed, Icon::Error);
}

void CGameEditorView::ImportLinkdataCommand() {
  const auto folder = prompter_->PickFolder(QStringLiteral("请选择路径"));
  if (!folder) return;
  // The tables are reloaded from the archive whether or not the import succeeded, which drops
  // unsaved archive edits. Any kind from MotionKind through BattlefieldGeneralsKind is then shown
  // again.
  if (!ImportLinkdata(ArchivePath(), P(*folder))) prompter_->Message(kImportFailed, Icon::Error);
  LoadLinkdataTables(ArchivePath());
  archiveModified_ = false;
  if (currentKind_ >= MotionKind && currentKind_ <= BattlefieldGeneralsKind) ShowKind(currentKind_, true);
}

// Shows a checklist of motion package names. The flags start from mgr_.PackageShown, the dialog
// edits them in place through the pointer, and they are copied back only on accept, up to
// kMotionPackageCount entries. A missing label table gives an empty list.
void CGameEditorView::PackageSettings() {
  const StrArrayInfoBase* names = GetLabelTable(mgr_, kLabelMotionPackages);
  const std::uint32_t n = names ? names->count : 0;
  std::vector<QString> texts;
  std::vector<std::uint8_t> flags(n, 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    texts.push_back(QString::fromUtf16(names->GetLabelText(i)));
    flags[i] = i < static_cast<std::uint32_t>(kMotionPackageCount) ? mgr_.PackageShown[i] : 0;
  }
  headerOrderDlg_->Setup(QStringLiteral("MOV和ATK项目设置"), texts, flags.data(), static_cast<int>(n));
  if (headerOrderDlg_->exec() != QDialog::Accepted) return;
  for (std::uint32_t i = 0; i < n && i < static_cast<std::uint32_t>(kMotionPackageCount); ++i)
    mgr_.PackageShown[i] = flags[i] ? 1 : 0;
}

// ---- column layout ---------------------------------------------------------------------

void CGameEditorView::ChooseColumns() {
  // current holds fieldCount + 1 entries: the n shown fields, then -1 padding. The header order is
  // folded into this copy only. flags has 256 entries, so field indices must stay below 256.
  const int kind = currentKind_;
  const std::uint32_t fieldCount = GetFieldCount(kind);
  std::vector<std::int32_t> current(fieldCount + 1, -1);
  const std::uint32_t n = GetColumnCount(kind);
  std::copy(GetColumnOrder(kind), GetColumnOrder(kind) + n, current.begin());
  FoldColumnOrder(current.data());
  std::array<std::uint8_t, 256> flags{};
  for (std::uint32_t i = 0; i < n; ++i) flags[static_cast<std::size_t>(current[i])] = 1;
  std::vector<QString> texts;
  for (std::uint32_t f = 0; f < fieldCount; ++f) texts.push_back(QString::fromUtf16(GetHeaderText(kind, f)));
  headerOrderDlg_->Setup(QStringLiteral("列表框显示项目设置"), texts, flags.data(), static_cast<int>(fieldCount));
  if (headerOrderDlg_->exec() != QDialog::Accepted) return;
  // The game is checked after the dialog closes, since it may have exited while the dialog was
  // open.
  if (IsGameSource() && GameExitedWithMessage()) return;
  // The order built from the folded copy and the accepted flags replaces the stored order and
  // count. ShowKind runs without folding because the header still shows the old columns.
  const std::vector<std::int32_t> chosen = ChooseShownFields(current.data(), n, flags);
  std::copy(chosen.begin(), chosen.end(), GetColumnOrder(kind));
  SetColumnCount(kind, static_cast<std::uint32_t>(chosen.size()));
  ShowKind(kind, false);
}

// Writes the layout file with the current kind's order folded from the header into a copy, leaving
// the stored order as it is. With no kind shown, foldedKind is -1 and the order is null.
void CGameEditorView::SaveLayout() {
  std::vector<std::int32_t> folded;
  int foldedKind = -1;
  if (HasDataKind() && GetColumnCount(currentKind_) > 0) {
    foldedKind = currentKind_;
    folded.assign(GetFieldCount(currentKind_) + 1, -1);
    FoldColumnOrder(folded.data());
  }
  WriteLayoutFile(programFolder_ / "HeaderOrder.dat", foldedKind, folded.empty() ? nullptr : folded.data());
}

// Reads the default layout file over the stored orders. It then re-shows the list without folding,
// so the current header drags do not overwrite the defaults just read.
void CGameEditorView::RestoreLayout() {
  if (HasDataKind() && IsGameSource() && GameExitedWithMessage()) return;
  ReadLayoutFile(programFolder_ / "HeaderOrderDef.dat");
  if (HasDataKind()) ShowKind(currentKind_, false);
}

// ---- patches ----------------------------------------------------------------------------

void CGameEditorView::TogglePatch(int id) {
  const int row = PatchRowOf(static_cast<std::uint32_t>(id));
  if (row < 0) return;
  const bool apply = !patchChecked_[static_cast<std::size_t>(row)];
  if (!ApplyPatchRow(mem_, gameVersion_, row, apply)) {
    prompter_->Message(kPatchFailed, Icon::Error);
    return;
  }
  patchChecked_[static_cast<std::size_t>(row)] = apply;
}

// Returns true only when the game is attached and still running. Otherwise it reports that the
// game has exited, even if it was never attached.
bool CGameEditorView::GameRunningWithMessage() {
  if (mem_.IsOpen() && !mem_.GameHasExited()) return true;
  prompter_->Message(kGameExited, Icon::Error);
  return false;
}

// Applies each stored state row by row. A row that fails keeps its old check and shows no message.
// The stored list must not have more entries than patchChecked_.
void CGameEditorView::LoadPatchSettingsCommand() {
  if (!GameRunningWithMessage()) return;
  const auto states = ReadPatchSettings(programFolder_);
  if (!states) {
    prompter_->Message(kPatchFileMissing, Icon::Error);
    return;
  }
  for (std::size_t i = 0; i < states->size(); ++i)
    if (ApplyPatchRow(mem_, gameVersion_, static_cast<int>(i), (*states)[i])) patchChecked_[i] = (*states)[i];
}

// Writes the current checks to the program folder; a failure is reported.
void CGameEditorView::SavePatchSettingsCommand() {
  if (!GameRunningWithMessage()) return;
  if (!WritePatchSettings(programFolder_, patchChecked_)) prompter_->Message(kPatchFileNotSaved, Icon::Error);
}

// Lists kPatchCount rows with their text, command and current state. After accept, each row's new
// state is applied and recorded only when applying succeeds.
void CGameEditorView::PatchSettingsDialog() {
  std::vector<QString> texts;
  std::vector<std::uint32_t> commands;
  std::vector<std::uint8_t> states;
  for (int i = 0; i < kPatchCount; ++i) {
    const PatchRow& row = PatchTable()[static_cast<std::size_t>(i)];
    texts.push_back(QString::fromUtf16(row.menuText));
    commands.push_back(row.command);
    states.push_back(patchChecked_[static_cast<std::size_t>(i)] ? 1 : 0);
  }
  patchSetDlg_->Setup(texts, commands, states);
  if (patchSetDlg_->exec() != QDialog::Accepted) return;
  // No game-running test: a game that ended makes every row fail, silently.
  for (int i = 0; i < kPatchCount; ++i) {
    const bool on = patchSetDlg_->States()[static_cast<std::size_t>(i)] != 0;
    if (ApplyPatchRow(mem_, gameVersion_, i, on)) patchChecked_[static_cast<std::size_t>(i)] = on;
  }
}

void CGameEditorView::ShowBattlefieldTexts() {
  // -1 means no battlefield has been chosen yet; ChooseBattlefield sets it.
  if (mgr_.CurrentBattlefield == -1) return;
  msgEditDlg_->Setup(&mgr_, mgr_.CurrentBattlefield);
  msgEditDlg_->exec();
}

// Searches one shown column of the cached text and selects the matches. s.Column indexes the shown
// columns, not the fields.
void CGameEditorView::FindRecords() {
  const int kind = currentKind_;
  std::vector<QString> headers;
  for (std::uint32_t f = 0; f < GetFieldCount(kind); ++f) headers.push_back(QString::fromUtf16(GetHeaderText(kind, f)));
  const std::int32_t* order = GetColumnOrder(kind);
  searchDlg_->Setup(kind, headers, std::vector<std::int32_t>(order, order + GetColumnCount(kind)));
  if (searchDlg_->exec() != QDialog::Accepted) return;
  const SearchSettings& s = searchDlg_->Settings(kind);
  // Nothing is searched unless stored settings, non-empty text and a column within those shown are
  // all present.
  if (!s.Stored || s.Text.isEmpty() || s.Column < 0 || s.Column >= model_->ColumnsShown()) return;

  QItemSelectionModel* selection = table_->selectionModel();
  const int count = model_->rowCount();
  const bool inSelection = s.InSelection && selection->hasSelection();
  const std::u16string wanted = s.Text.toStdU16String();
  std::vector<bool> selected(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) selected[static_cast<std::size_t>(r)] = selection->isRowSelected(r, {});
  // Work on a copy of the selection; it replaces the list's only when
  // something was found.
  std::vector<bool> result = selected;
  int first = -1;
  // The final selection is exactly the matching rows. Example: rows {1,3} selected, with matches
  // at 2 and 4. At row 2, rows 0 and 1 are cleared and 2 is set. With FindAll off, the rest are
  // cleared, giving {2}. With FindAll on, row 3 is cleared and 4 is set, giving {2,4}.
  for (int r = 0; r < count; ++r) {
    if (inSelection && !selected[static_cast<std::size_t>(r)]) continue;
    const std::u16string_view cell(model_->Text(model_->CacheRow(r), s.Column));
    // Exact compares the whole cell; otherwise a substring match is enough. Both compare UTF-16
    // code units, so case matters.
    const bool match = s.Exact ? cell == wanted : cell.find(wanted) != std::u16string_view::npos;
    if (match) {
      if (first < 0) {
        first = r;
        std::fill(result.begin(), result.begin() + r, false);
      }
      result[static_cast<std::size_t>(r)] = true;
      if (!s.FindAll) {
        std::fill(result.begin() + r + 1, result.end(), false);
        break;
      }
    } else if (first >= 0) {
      result[static_cast<std::size_t>(r)] = false;
    }
  }
  if (first < 0) {
    prompter_->Message(QStringLiteral("未找到搜索项"), Icon::Information);
  } else {
    QItemSelection rows;
    for (int r = 0; r < count; ++r)
      if (result[static_cast<std::size_t>(r)]) rows.select(model_->index(r, 0), model_->index(r, model_->columnCount() - 1));
    // ClearAndSelect replaces the old selection, and the view scrolls to the first match.
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    table_->scrollTo(model_->index(first, 0), QAbstractItemView::EnsureVisible);
  }
  UpdateStatusPane(0);
}

// Always hands the dialog a non-empty record list, falling back to firstRecord alone. WriteResult
// is read and then reset to 0, so a later run never sees an old value.
EditResult CGameEditorView::RunEditDialog(const EditRequest& request) {
  std::vector<std::uint32_t> records = request.records;
  if (records.empty()) records.push_back(request.firstRecord);
  editDlg_->Setup(request.kind, static_cast<int>(request.firstRecord), records, request.layoutVariant,
                  request.textBoxEditMode);
  EditResult result;
  result.accepted = editDlg_->exec() == QDialog::Accepted;
  result.writeResult = editDlg_->WriteResult;
  editDlg_->WriteResult = 0;
  return result;
}

void CGameEditorView::ChooseBattlefield() {
  // The edit dialog's battlefield variant: one list of the 87 battlefields.
  editDlg_->Setup(ItemsKind, -1, {}, CDataEditDlg::kBattlefieldChoice, settings_.TextBoxEditMode);
  // WriteResult is reset here as well. The choice is taken from the first combo only when it is
  // marked valid, and ally units are then shown for that battlefield.
  const bool ok = editDlg_->exec() == QDialog::Accepted;
  editDlg_->WriteResult = 0;
  if (!ok || editDlg_->ComboCount() < 1 || !editDlg_->ComboResultValid[0]) return;
  mgr_.CurrentBattlefield = editDlg_->ComboResult[0];
  ShowKind(AllyUnitsKind, true);
}

}  // namespace drennik
