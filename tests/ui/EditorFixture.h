// The main window on a fresh synthetic game folder: a demo game made by the
// real make-demo-game in a temporary folder, which is also the program folder
// (configuration, layouts and settings files land there).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../core/TestSupport.h"
#include "ScriptedPrompter.h"
#include "app/MainWindow.h"
#include "model/ArchiveTables.h"
#include "view/GameEditorView.h"
#include "view/RecordListModel.h"

namespace drennik::test {

class EditorFixture : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ClearLoadedArchiveEntries();
    game = tmp / "game";
    const std::string make = std::string("\"") + DRENNIK_BIN_DIR + "/make-demo-game\" \"" + game.string() + "\" >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    save = game / "save.dat";
    Start();
  }
  void TearDown() override {
    frame.reset();
    ClearLoadedArchiveEntries();
    ::unsetenv("DRENNIK_GAME_PID");
  }

  // (Re)creates the window, as a new run of the program.
  void Start(const std::filesystem::path& programFolder = {}) {
    frame.reset();
    frame = std::make_unique<CMainFrame>(programFolder.empty() ? tmp.path() : programFolder, &prompter, game);
  }
  CGameEditorView& View() { return *frame->View(); }
  RecordListModel& Model() { return *View().Model(); }
  CGameDataMgr& Mgr() { return View().DataManager(); }

  TempDir tmp;
  std::filesystem::path game, save;
  ScriptedPrompter prompter;
  std::unique_ptr<CMainFrame> frame;
};

}  // namespace drennik::test
