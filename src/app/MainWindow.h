// The main window: the menu bar with every command, the accelerators, the
// four-pane status bar, the About box, and the record list as its centre.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace drennik {

class CGameEditorView;
class Prompter;

class CMainFrame final : public QMainWindow {
  Q_OBJECT

 public:
  // `prompter` may be null: the window then asks with real message boxes.
  // `fallbackGameFolder` is used when neither the configuration nor the
  // registry names the game's folder.
  explicit CMainFrame(std::filesystem::path programFolder, Prompter* prompter = nullptr,
                      const std::filesystem::path& fallbackGameFolder = {});
  ~CMainFrame() override;

  CGameEditorView* View() const { return view_; }
  QAction* Action(int id) const;
  // Runs a command as the menu would (the view then reports that command
  // states may have changed).
  void Command(int id);
  // Re-evaluates which commands are enabled and checked.
  void UpdateCommands();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  QAction* AddCommand(QMenu* menu, int id, const QString& text);
  void About();
  void SetTopMost(bool on);

  std::unique_ptr<Prompter> ownPrompter_;
  CGameEditorView* view_ = nullptr;
  std::map<int, QAction*> actions_;
  QLabel* panes_[4] = {};
};

}  // namespace drennik
