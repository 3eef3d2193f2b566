// The editor's command ids. Each menu item, context-menu item and
// accelerator is one command; the number is its identity everywhere (menus,
// update rules, the command handler, tests).
#pragma once

namespace drennik::cmd {

// File
inline constexpr int kAttach = 32771;
// CMainFrame stores one action per id in actions_ and assigns by id, so two commands sharing a
// number would leave the first item out of Action and UpdateCommands; every id here must be
// distinct.
inline constexpr int kDetach = 32772;
inline constexpr int kReattach = 32773;
inline constexpr int kOpenSave = 32774;
inline constexpr int kOpenSaveAuto = 32998;
inline constexpr int kSwitchToMemory = 32775;
inline constexpr int kSave = 32776;
inline constexpr int kSaveAs = 32777;
// BuildMenus wires this item straight to QWidget::close instead of the view, so leaving runs
// closeEvent; UpdateCommands skips this id.
inline constexpr int kExit = 57665;

// Edit: clipboard and selection
inline constexpr int kCopyList = 32778;
inline constexpr int kSelectAll = 32790;
inline constexpr int kInvertSelection = 32791;
inline constexpr int kSelectNone = 32792;
inline constexpr int kRefresh = 32788;
inline constexpr int kReload = 32789;

// Edit: data kinds
inline constexpr int kShowGenerals = 32825;
inline constexpr int kShowGeneralWeapons = 32950;
inline constexpr int kShowBodyguards = 32948;
inline constexpr int kItemsDialog = 32826;
inline constexpr int kShowShuraGlobal = 33017;
inline constexpr int kShowShuraGeneral = 33012;
inline constexpr int kShowShuraWeapons = 33013;
inline constexpr int kShowShuraBodyguards = 33015;
inline constexpr int kShowFreeModeScores = 32954;
inline constexpr int kShowMusouModeScores = 32955;
// BuildMenus adds kChallengeFirst + m for m from 0 to 5, so these six ids must stay consecutive;
// 32969, for example, is the third mode, 生还.
inline constexpr int kChallengeFirst = 32967;  // 32967..32972: the six challenge modes
inline constexpr int kChallengeLast = 32972;
inline constexpr int kShowMusouSaves = 33023;
inline constexpr int kShowBattlefieldGenerals = 33020;
inline constexpr int kShowMotion = 32978;
inline constexpr int kShowAttack = 32979;
inline constexpr int kShowMoveEffects = 33005;
inline constexpr int kShowNpcGenerals = 32985;
inline constexpr int kShowWeaponTable = 32981;
inline constexpr int kChooseBattlefield = 32992;
inline constexpr int kShowAllyUnits = 32993;
inline constexpr int kShowAllyUnitInfo = 32994;
inline constexpr int kShowEnemyUnits = 32995;
inline constexpr int kShowEnemyUnitInfo = 32996;
inline constexpr int kBattlefieldTexts = 33037;
inline constexpr int kSaveLinkdata = 32983;
inline constexpr int kExportLinkdata = 33003;
inline constexpr int kImportLinkdata = 33002;
inline constexpr int kPackageSettings = 33030;

// Edit: column layout
inline constexpr int kChooseColumns = 33025;
inline constexpr int kSaveLayout = 32793;
inline constexpr int kRestoreLayout = 32794;

// Context menus
inline constexpr int kEditSelection = 32796;
inline constexpr int kInitialiseGenerals = 32959;
inline constexpr int kWeaponsToLevel4 = 32957;
inline constexpr int kCopyMotionRow = 33032;
inline constexpr int kPasteMotionRow = 33033;
inline constexpr int kCopyAttackRow = 33034;
inline constexpr int kPasteAttackRow = 33035;

// Patches
inline constexpr int kPatchSaves = 32884;
inline constexpr int kPatchLife = 32893;
inline constexpr int kPatchMusou = 32912;
inline constexpr int kPatchFiveStars = 33021;
inline constexpr int kPatchNpcKills = 33022;
inline constexpr int kPatchShura = 32902;
inline constexpr int kLoadPatchSettings = 32890;
inline constexpr int kSavePatchSettings = 32891;
inline constexpr int kPatchSettingsDialog = 32894;

// Search
inline constexpr int kFind = 32780;

// Language, options, view, other, help
inline constexpr int kTraditionalChinese = 32929;
// The frame keeps no state for toggles like this one or the edit modes: IsCheckable and
// IsCommandChecked are asked of the view by this id.
inline constexpr int kAlwaysOnTop = 32784;
inline constexpr int kIgnoreHeaderWidth = 32783;
inline constexpr int kEditModeSet = 33026;
inline constexpr int kEditModeAdd = 33027;
inline constexpr int kEditModeSubtract = 33028;
inline constexpr int kSetGamePath = 32945;
// This id is never sent to the view: its checkable item toggles the status bar's visibility
// directly, and UpdateCommands leaves it alone.
inline constexpr int kStatusBar = 59393;
// Registered for a bare menu-bar action with no handler; UpdateCommands skips it, so it is never
// disabled.
inline constexpr int kOther = 32946;
inline constexpr int kHelpReadme = 32785;
inline constexpr int kHelpChangeLog = 32786;
inline constexpr int kHelpFaq = 32787;
// Opens the window's own About dialog and, like kExit, is skipped by UpdateCommands.
inline constexpr int kAbout = 57664;

}  // namespace drennik::cmd
