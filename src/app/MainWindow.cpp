/*
 * Builds the editor's main window around one CGameEditorView and relays commands between the menus
 * and that view. Each menu item carries a command id. Triggering an item sends the id to the
 * view's OnCommand. UpdateCommands asks the view whether each id is enabled and checked; it runs
 * whenever a menu is about to show and whenever the view emits commandStateChanged. The view must
 * exist before BuildMenus, because AddCommand asks the view whether an item is checkable. Closing
 * the window first asks the view for confirmation, and only then writes its configuration.
 */
#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/CommandIds.h"
#include "view/GameEditorView.h"
#include "view/Prompter.h"

namespace drennik {

namespace {
const QString kTitle = QStringLiteral("DrennikEditor 1.02 (Build729)");
}

// When no prompter is passed, the window creates a QtPrompter, keeps it in ownPrompter_ and gives
// that one to the view, so the view always receives a non-null prompter.
CMainFrame::CMainFrame(std::filesystem::path programFolder, Prompter* prompter,
                       const std::filesystem::path& fallbackGameFolder) {
  if (!prompter) {
    ownPrompter_ = std::make_unique<QtPrompter>(this);
    prompter = ownPrompter_.get();
  }
  // The view is created with this window as its Qt parent, so the window destroys it.
  view_ = new CGameEditorView(std::move(programFolder), prompter, this);
  setCentralWidget(view_);
  setWindowTitle(kTitle);
  resize(1000, 680);

  // Four panes: prompt text, selection count, source, save path.
  const int widths[4] = {150, 150, 150, 100};
  // Only the last pane is added with stretch factor 1, so the save path takes all leftover width;
  // panes 0 to 2 keep their fixed minimum widths.
  for (int i = 0; i < 4; ++i) {
    panes_[i] = new QLabel(this);
    panes_[i]->setMinimumWidth(widths[i]);
    statusBar()->addWidget(panes_[i], i == 3 ? 1 : 0);
  }
  panes_[0]->setText(QStringLiteral("就绪"));
  // The view fills panes 1 to 3 itself; pane 0, the prompt text, stays with the window.
  view_->SetStatusPanes(panes_[1], panes_[2], panes_[3]);
  connect(view_, &CGameEditorView::topMostChanged, this, &CMainFrame::SetTopMost);
  connect(view_, &CGameEditorView::commandStateChanged, this, &CMainFrame::UpdateCommands);

  // This call has to follow the creation of view_, because AddCommand calls view_->IsCheckable for
  // every item.
  BuildMenus();
  view_->InitialUpdate(fallbackGameFolder);
  // The first state refresh runs after InitialUpdate, so enabled and checked marks match whatever
  // the view loaded.
  UpdateCommands();
}

CMainFrame::~CMainFrame() = default;

// Returns nullptr for an id that was never registered, such as any id missing from BuildMenus.
QAction* CMainFrame::Action(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// For example, "保存修改(&S)\tCtrl+S" becomes the label "保存修改(&S)" with the shortcut Ctrl+S, while
// text without a tab gets no shortcut. The lambda captures the id by value, so each action sends
// its own number. Registering a second action with the same id replaces the first one in actions_.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text) {
  // The text after a tab is the accelerator's name; Qt shows the shortcut
  // itself, so keep only the label and set the key as a shortcut.
  const int tab = text.indexOf(u'\t');
  QAction* a = menu->addAction(tab < 0 ? text : text.left(tab));
  if (tab >= 0) a->setShortcut(QKeySequence(text.mid(tab + 1)));
  a->setData(id);
  a->setCheckable(view_->IsCheckable(id));
  connect(a, &QAction::triggered, this, [this, id] { Command(id); });
  actions_[id] = a;
  return a;
}

// popup and top differ only in their parent. Both hook aboutToShow to UpdateCommands, so each menu
// refreshes its states every time it opens.
void CMainFrame::BuildMenus() {
  QMenuBar* bar = menuBar();
  auto popup = [this](QMenu* parent, const QString& title) {
    QMenu* m = parent->addMenu(title);
    connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
    return m;
  };
  auto top = [this, bar](const QString& title) {
    QMenu* m = bar->addMenu(title);
    connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
    return m;
  };

  QMenu* file = top(QStringLiteral("文件(&F)"));
  AddCommand(file, cmd::kAttach, QStringLiteral("Attach to Drennik\tF6"));
  AddCommand(file, cmd::kDetach, QStringLiteral("Dettach from Drennik\tF7"));
  AddCommand(file, cmd::kReattach, QStringLiteral("Rettach\tF8"));
  file->addSeparator();
  AddCommand(file, cmd::kOpenSave, QStringLiteral("打开存档(&O)...\tCtrl+O"));
  AddCommand(file, cmd::kOpenSaveAuto, QStringLiteral("打开存档(自动)"));
  AddCommand(file, cmd::kSwitchToMemory, QStringLiteral("切换回内存修改模式(&B)"));
  file->addSeparator();
  AddCommand(file, cmd::kSave, QStringLiteral("保存修改(&S)\tCtrl+S"));
  AddCommand(file, cmd::kSaveAs, QStringLiteral("另存为(&A)..."));
  file->addSeparator();
  // This item bypasses the view and calls close, so leaving goes through closeEvent and its
  // confirmation.
  QAction* exit = file->addAction(QStringLiteral("退出(&X)"));
  connect(exit, &QAction::triggered, this, &QWidget::close);
  actions_[cmd::kExit] = exit;

  QMenu* edit = top(QStringLiteral("编辑(&E)"));
  AddCommand(edit, cmd::kCopyList, QStringLiteral("复制列表框内容到剪贴板\tCtrl+C"));
  AddCommand(edit, cmd::kSelectAll, QStringLiteral("全选\tCtrl+A"));
  AddCommand(edit, cmd::kInvertSelection, QStringLiteral("反向选择"));
  AddCommand(edit, cmd::kSelectNone, QStringLiteral("取消选择"));
  edit->addSeparator();
  AddCommand(edit, cmd::kRefresh, QStringLiteral("刷新显示(&R)\tF5"));
  AddCommand(edit, cmd::kReload, QStringLiteral("重新载入\tCtrl+R"));
  edit->addSeparator();
  AddCommand(edit, cmd::kShowGenerals, QStringLiteral("无双武将"));
  AddCommand(edit, cmd::kShowGeneralWeapons, QStringLiteral("武将武器"));
  AddCommand(edit, cmd::kShowBodyguards, QStringLiteral("护卫武将"));
  AddCommand(edit, cmd::kItemsDialog, QStringLiteral("物品信息"));
  QMenu* shura = popup(edit, QStringLiteral("修罗模式"));
  AddCommand(shura, cmd::kShowShuraGlobal, QStringLiteral("全局信息"));
  AddCommand(shura, cmd::kShowShuraGeneral, QStringLiteral("无双武将"));
  AddCommand(shura, cmd::kShowShuraWeapons, QStringLiteral("武将武器"));
  AddCommand(shura, cmd::kShowShuraBodyguards, QStringLiteral("护卫武将"));
  // In a Qt menu label "&&" displays a single ampersand instead of marking a mnemonic.
  AddCommand(edit, cmd::kShowFreeModeScores, QStringLiteral("自由&&外传模式HighScore"));
  AddCommand(edit, cmd::kShowMusouModeScores, QStringLiteral("无双模式HighScore"));
  QMenu* challenge = popup(edit, QStringLiteral("挑战模式HighScore"));
  const QString modes[6] = {QStringLiteral("神速"), QStringLiteral("流星"), QStringLiteral("生还"),
                            QStringLiteral("暴风"), QStringLiteral("突袭"), QStringLiteral("坚守")};
  // Ids run from kChallengeFirst + 0 to kChallengeFirst + 5; for example 流星 at m = 1 gets 32968.
  for (int m = 0; m < 6; ++m) AddCommand(challenge, cmd::kChallengeFirst + m, modes[m]);
  AddCommand(edit, cmd::kShowMusouSaves, QStringLiteral("无双模式存档"));
  edit->addSeparator();
  QMenu* memory = popup(edit, QStringLiteral("内存修改"));
  AddCommand(memory, cmd::kShowBattlefieldGenerals, QStringLiteral("战场信息"));
  QMenu* linkdata = popup(edit, QStringLiteral("LINKDATA"));
  AddCommand(linkdata, cmd::kShowMotion, QStringLiteral("武将MOV"));
  AddCommand(linkdata, cmd::kShowAttack, QStringLiteral("武将ATK"));
  AddCommand(linkdata, cmd::kShowMoveEffects, QStringLiteral("招式效果"));
  AddCommand(linkdata, cmd::kShowNpcGenerals, QStringLiteral("NPC武将"));
  AddCommand(linkdata, cmd::kShowWeaponTable, QStringLiteral("武将武器"));
  QMenu* battlefield = popup(linkdata, QStringLiteral("战场信息"));
  AddCommand(battlefield, cmd::kChooseBattlefield, QStringLiteral("选择战场..."));
  battlefield->addSeparator();
  AddCommand(battlefield, cmd::kShowAllyUnits, QStringLiteral("战场部队-我军"));
  AddCommand(battlefield, cmd::kShowAllyUnitInfo, QStringLiteral("部队信息-我军"));
  AddCommand(battlefield, cmd::kShowEnemyUnits, QStringLiteral("战场部队-敌军"));
  AddCommand(battlefield, cmd::kShowEnemyUnitInfo, QStringLiteral("部队信息-敌军"));
  battlefield->addSeparator();
  AddCommand(battlefield, cmd::kBattlefieldTexts, QStringLiteral("查看战场讯息和对话..."));
  linkdata->addSeparator();
  AddCommand(linkdata, cmd::kSaveLinkdata, QStringLiteral("保存LINKDATA"));
  AddCommand(linkdata, cmd::kExportLinkdata, QStringLiteral("导出LINKDATA数据..."));
  AddCommand(linkdata, cmd::kImportLinkdata, QStringLiteral("导入LINKDATA数据..."));
  linkdata->addSeparator();
  AddCommand(linkdata, cmd::kPackageSettings, QStringLiteral("MOV和ATK项目设置..."));
  edit->addSeparator();
  QMenu* columns = popup(edit, QStringLiteral("列表框标题顺序"));
  AddCommand(columns, cmd::kChooseColumns, QStringLiteral("设置显示项目"));
  AddCommand(columns, cmd::kSaveLayout, QStringLiteral("保存"));
  AddCommand(columns, cmd::kRestoreLayout, QStringLiteral("恢复默认设置"));

  QMenu* patch = top(QStringLiteral("补丁(&P)"));
  AddCommand(patch, cmd::kPatchSaves, QStringLiteral("无限存档"));
  AddCommand(patch, cmd::kPatchLife, QStringLiteral("体力不减"));
  AddCommand(patch, cmd::kPatchMusou, QStringLiteral("无双不减"));
  AddCommand(patch, cmd::kPatchFiveStars, QStringLiteral("全关卡五星"));
  AddCommand(patch, cmd::kPatchNpcKills, QStringLiteral("NPC斩杀总大将"));
  AddCommand(patch, cmd::kPatchShura, QStringLiteral("修罗难度掉血补丁"));
  patch->addSeparator();
  QMenu* patchSettings = popup(patch, QStringLiteral("内存补丁"));
  AddCommand(patchSettings, cmd::kLoadPatchSettings, QStringLiteral("载入"));
  AddCommand(patchSettings, cmd::kSavePatchSettings, QStringLiteral("保存"));
  AddCommand(patchSettings, cmd::kPatchSettingsDialog, QStringLiteral("设置..."));

  QMenu* search = top(QStringLiteral("搜索(&S)"));
  AddCommand(search, cmd::kFind, QStringLiteral("查找(&F)...\tCtrl+F"));

  QMenu* language = top(QStringLiteral("默认游戏语言(&L)"));
  AddCommand(language, cmd::kTraditionalChinese, QStringLiteral("繁体中文(&T)"));

  QMenu* options = top(QStringLiteral("选项(&O)"));
  AddCommand(options, cmd::kAlwaysOnTop, QStringLiteral("总在最前面"));
  AddCommand(options, cmd::kIgnoreHeaderWidth, QStringLiteral("设定栏宽时不考虑标题长度"));
  QMenu* editMode = popup(options, QStringLiteral("文本框编辑模式"));
  AddCommand(editMode, cmd::kEditModeSet, QStringLiteral("直接设定"));
  AddCommand(editMode, cmd::kEditModeAdd, QStringLiteral("增加指定值"));
  AddCommand(editMode, cmd::kEditModeSubtract, QStringLiteral("减少指定值"));
  options->addSeparator();
  AddCommand(options, cmd::kSetGamePath, QStringLiteral("设置游戏路径..."));

  QMenu* viewMenu = top(QStringLiteral("视图(&V)"));
  // The status-bar item is handled entirely here: toggling it shows or hides the status bar, and
  // the view never sees it.
  QAction* statusBarItem = viewMenu->addAction(QStringLiteral("状态栏(&S)"));
  statusBarItem->setCheckable(true);
  statusBarItem->setChecked(true);
  connect(statusBarItem, &QAction::toggled, statusBar(), &QWidget::setVisible);
  actions_[cmd::kStatusBar] = statusBarItem;

  // A plain item on the bar itself, with nothing behind it.
  QAction* other = bar->addAction(QStringLiteral("其它(&M)"));
  // Registered only so that Action can find it; UpdateCommands skips it, so it stays enabled.
  actions_[cmd::kOther] = other;

  QMenu* help = top(QStringLiteral("帮助(&H)"));
  AddCommand(help, cmd::kHelpReadme, QStringLiteral("功能介绍(&I)"));
  AddCommand(help, cmd::kHelpChangeLog, QStringLiteral("更新历史(&H)"));
  AddCommand(help, cmd::kHelpFaq, QStringLiteral("FAQ(&F)"));
  help->addSeparator();
  QAction* about = help->addAction(QStringLiteral("关于 DrennikEditor(&A)..."));
  connect(about, &QAction::triggered, this, &CMainFrame::About);
  // About is wired to the window's own dialog and not to the view.
  actions_[cmd::kAbout] = about;

  // Ctrl+Insert copies too.
  if (QAction* copy = Action(cmd::kCopyList))
    copy->setShortcuts({QKeySequence(QStringLiteral("Ctrl+C")), QKeySequence(QStringLiteral("Ctrl+Insert"))});
}

// Every id registered through AddCommand arrives here and is handled by the view.
void CMainFrame::Command(int id) { view_->OnCommand(id); }

void CMainFrame::UpdateCommands() {
  for (const auto& [id, action] : actions_) {
    // These four actions are wired inside the window, so the view is not asked about them.
    if (id == cmd::kExit || id == cmd::kAbout || id == cmd::kStatusBar || id == cmd::kOther) continue;
    action->setEnabled(view_->IsCommandEnabled(id));
    // Checked state is applied only to actions that AddCommand made checkable.
    if (action->isCheckable()) action->setChecked(view_->IsCommandChecked(id));
  }
}

void CMainFrame::About() {
  // The dialog is modal and lives on the stack; its label, layout and button are its children and
  // are destroyed when this method returns.
  QDialog box(this);
  box.setWindowTitle(QStringLiteral("关于"));
  auto* layout = new QVBoxLayout(&box);
  auto* line = new QLabel(kTitle, &box);
  layout->addWidget(line);
  auto* ok = new QPushButton(QStringLiteral("确定"), &box);
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  box.exec();
}

void CMainFrame::SetTopMost(bool on) {
  // Visibility is read before the flag changes, so only a window that was already visible is shown
  // again; a hidden window stays hidden.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) show();  // changing the flag hides the window
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A refusal ignores the event: the window stays open and the configuration is not written.
  if (!view_->ConfirmClose()) {
    event->ignore();
    return;
  }
  // The configuration is written only when the close actually proceeds.
  view_->WriteConfig();
  event->accept();
}

}  // namespace drennik
