// The patch settings dialog and the battlefield text viewer, on their own and
// through the main window (the patches against the real game stand-in).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "../core/GameStandin.h"
#include "EditorFixture.h"
#include "app/CommandIds.h"
#include "app/MainWindow.h"
#include "dialogs/MsgEditDlg.h"
#include "dialogs/PatchSetDlg.h"
#include "model/ArchiveTables.h"
#include "sources/Linkdata.h"
#include "view/GameEditorView.h"

namespace drennik::test {
namespace {

namespace fs = std::filesystem;

// Runs `whileOpen` once the modal dialog is up; closes it if the callback
// did not.
int RunModal(QDialog& dlg, const std::function<void()>& whileOpen) {
  // The zero-delay timer fires only after exec() has started the dialog's own event loop, so the
  // callback sees the dialog already shown. If the callback leaves the dialog open, done(-1) ends
  // exec() so that the test cannot hang.
  QTimer::singleShot(0, &dlg, [&] {
    whileOpen();
    if (dlg.isVisible()) dlg.done(-1);
  });
  // Returns the code that ended exec(): whatever the callback chose, or -1 when the dialog was
  // closed here.
  return dlg.exec();
}

TEST(PatchSetDlgTest, SixBoxesStandFiveToARow) {
  CPatchSetDlg dlg;
  // Setup takes three parallel lists: a label, a number and a starting state for each box. The
  // states {1, 0, 0, 1, 0, 0} should leave only boxes 0 and 3 checked.
  dlg.Setup({QStringLiteral("无限存档"), QStringLiteral("体力不减"), QStringLiteral("无双不减"),
             QStringLiteral("全关卡五星"), QStringLiteral("NPC斩杀总大将"), QStringLiteral("修罗难度掉血补丁")},
            {32884, 32893, 32912, 33021, 33022, 32902}, {1, 0, 0, 1, 0, 0});
  // Boxes 1 to 4 share box 0's row. Box 5 wraps to the next row at box 0's x, one step of 20 + 3
  // pixels lower.
  const int result = RunModal(dlg, [&] {
    ASSERT_EQ(dlg.Boxes().size(), 6u);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(dlg.Boxes()[i]->y(), dlg.Boxes()[0]->y());
    EXPECT_EQ(dlg.Boxes()[5]->y(), dlg.Boxes()[0]->y() + 20 + 3) << "the sixth box starts the second row";
    EXPECT_EQ(dlg.Boxes()[5]->x(), dlg.Boxes()[0]->x());
    EXPECT_TRUE(dlg.Boxes()[0]->isChecked());
    EXPECT_TRUE(dlg.Boxes()[3]->isChecked());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("补丁设置"));
    dlg.Boxes()[0]->setChecked(false);
    dlg.Boxes()[4]->setChecked(true);
    dlg.OkButton()->click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  // States() after OK reflects the edits made in the callback. Box 0 is cleared, box 4 is set, and
  // box 3 is still set from Setup.
  EXPECT_EQ(dlg.States(), (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 0}));
}

using DialogsInWindowTest = EditorFixture;

TEST_F(DialogsInWindowTest, PatchSettingsDialogAppliesToTheGame) {
  GameStandin standin;
  ASSERT_TRUE(standin.Start(save.string())) << standin.error();
  ::setenv("DRENNIK_GAME_PID", std::to_string(standin.pid()).c_str(), 1);
  EXPECT_FALSE(frame->Action(cmd::kPatchSettingsDialog)->isEnabled()) << "not attached yet";
  frame->Command(cmd::kAttach);
  ASSERT_TRUE(View().IsGameSource());
  ASSERT_TRUE(frame->Action(cmd::kPatchSettingsDialog)->isEnabled());
  CPatchSetDlg& dlg = *View().PatchSetDialog();
  // The timer is queued before the command opens the dialog modally, so it runs inside the
  // dialog's loop. It ticks the fourth box and accepts.
  QTimer::singleShot(0, &dlg, [&dlg] {
    dlg.Boxes()[3]->setChecked(true);  // 全关卡五星
    dlg.OkButton()->click();
  });
  frame->Command(cmd::kPatchSettingsDialog);
  EXPECT_EQ(standin.Read(0x4E20A7, 6), (std::vector<std::uint8_t>{0xB8, 0x04, 0x00, 0x00, 0x00, 0xC3}));
  // The menu action for the same patch follows the dialog, while the others stay unchecked.
  EXPECT_TRUE(frame->Action(cmd::kPatchFiveStars)->isChecked());
  EXPECT_FALSE(frame->Action(cmd::kPatchSaves)->isChecked());
  // Save and load the settings file beside the program.
  frame->Command(cmd::kSavePatchSettings);
  EXPECT_EQ(ReadFileBytes(tmp / "PatchSetting.dat"), (std::vector<std::uint8_t>{6, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
  frame->Command(cmd::kPatchFiveStars);  // undo by hand
  EXPECT_FALSE(frame->Action(cmd::kPatchFiveStars)->isChecked());
  frame->Command(cmd::kLoadPatchSettings);
  EXPECT_TRUE(frame->Action(cmd::kPatchFiveStars)->isChecked());
  EXPECT_EQ(standin.Read(0x4E20A7, 1), (std::vector<std::uint8_t>{0xB8}));
}

TEST_F(DialogsInWindowTest, TextViewerListsTheChosenBattlefield) {
  ASSERT_TRUE(View().LinkdataLoaded());
  CMsgEditDlg& dlg = *View().MsgEditDialog();
  // With no current battlefield the command opens nothing, so the dialog is checked before any
  // callback is queued.
  frame->Command(cmd::kBattlefieldTexts);  // no battlefield chosen: nothing opens
  EXPECT_FALSE(dlg.isVisible());
  View().DataManager().CurrentBattlefield = 0;
  bool checked = false;
  QTimer::singleShot(0, &dlg, [&] {
    ASSERT_GT(dlg.List()->count(), 1);
    EXPECT_EQ(dlg.List()->item(0)->text(), QStringLiteral("战场讯息0"));
    // Message entries come first and dialogue entries follow them. The first dialogue row
    // therefore sits at index messages.size().
    EXPECT_EQ(dlg.List()->item(static_cast<int>(dlg.Texts().messages.size()))->text(), QStringLiteral("战场对话0"));
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    EXPECT_TRUE(dlg.Text()->isReadOnly());
    dlg.List()->setCurrentRow(0);
    // Selecting a row shows that entry decoded with DecodeBattlefieldText. The non-empty check
    // keeps this from passing on two empty strings.
    EXPECT_EQ(dlg.Text()->toPlainText(), QString::fromStdU16String(DecodeBattlefieldText(dlg.Texts().at(0))));
    EXPECT_FALSE(dlg.Text()->toPlainText().isEmpty());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("查看战场讯息和对话"));
    checked = true;
    dlg.CancelButton()->click();
  });
  frame->Command(cmd::kBattlefieldTexts);
  // The flag shows the callback really ran; if the dialog had never opened, it would stay false.
  EXPECT_TRUE(checked);
  // A battlefield that is not loaded opens an empty viewer with OK disabled.
  BattlefieldEntrySlot(5).bytes.clear();
  dlg.Setup(&View().DataManager(), 5);
  RunModal(dlg, [&] {
    EXPECT_EQ(dlg.List()->count(), 0);
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    dlg.CancelButton()->click();
  });
}

}  // namespace
}  // namespace drennik::test
