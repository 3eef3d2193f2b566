// The desktop program driven through its real widgets (offscreen): data
// sources, the record list, column layout, clipboard and row commands,
// memory mode against the real game stand-in, and closing with changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <cstdlib>

#include "../core/GameStandin.h"
#include "EditorFixture.h"
#include "app/CommandIds.h"
#include "app/MainWindow.h"
#include "model/ArchiveTables.h"
#include "model/Bytes.h"
#include "view/GameEditorView.h"
#include "view/RecordListModel.h"

namespace drennik::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Converts a filesystem path to the QString form that the prompter's queue expects.
QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

class EditorWindowTest : public EditorFixture {
 protected:
  // A separate program folder is used so that files the window writes, such as the layout and
  // settings files, can be found and checked. The original save bytes are read before any edit.
  void SetUp() override {
    EditorFixture::SetUp();
    program = tmp / "program";
    std::filesystem::create_directories(program);
    original = ReadFileBytes(save);
    Start(program);
  }
  QTableView& Table() { return *View().Table(); }
  void Command(int id) { frame->Command(id); }
  bool Enabled(int id) { return frame->Action(id)->isEnabled(); }

  // The queued path answers the file prompt that the open command shows.
  void OpenSave(const fs::path& p) {
    prompter.paths.push_back(Q(p));
    Command(cmd::kOpenSave);
  }
  QString Cell(int row, int column) { return Model().data(Model().index(row, column), Qt::DisplayRole).toString(); }
  QString Header(int column) { return Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(); }
  // These take view rows, which can differ from record numbers after sorting; RowOfRecord converts
  // between the two and returns -1 for an absent record.
  void SelectRows(std::initializer_list<int> rows) {
    Table().clearSelection();
    for (int r : rows)
      Table().selectionModel()->select(Model().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  int RowOfRecord(std::uint32_t record) {
    for (int r = 0; r < Model().rowCount(); ++r)
      if (Model().RecordOfRow(r) == record) return r;
    return -1;
  }

  fs::path program;
  Bytes original;
};

// A new window has no save loaded. Commands that need save data are disabled, while archive lists
// such as motion are enabled.
TEST_F(EditorWindowTest, StartsEmptyWithTheArchiveLoaded) {
  EXPECT_FALSE(View().HasDataKind());
  EXPECT_FALSE(View().HasDataSource());
  EXPECT_TRUE(View().LinkdataLoaded());
  EXPECT_EQ(Model().rowCount(), 0);
  EXPECT_FALSE(Enabled(cmd::kSave));
  EXPECT_FALSE(Enabled(cmd::kShowGenerals)) << "no save data yet";
  EXPECT_TRUE(Enabled(cmd::kShowMotion)) << "the archive is loaded";
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("DrennikEditor 1.02 (Build729)"));
}

TEST_F(EditorWindowTest, OpeningTheDemoSaveListsItsGenerals) {
  OpenSave(save);
  EXPECT_EQ(View().CurrentKind(), GeneralsKind);
  int present = 0;
  // The save holds 59 general records of 88 bytes each, starting at offset 236. A record counts as
  // present when its first byte is nonzero, and only present records get rows.
  for (int g = 0; g < 59; ++g) present += original[236 + 88 * g] != 0;
  EXPECT_EQ(Model().rowCount(), present);
  EXPECT_EQ(Header(0), QStringLiteral("序号"));
  EXPECT_EQ(Header(1), QStringLiteral("姓名"));
  EXPECT_EQ(Cell(0, 1), QStringLiteral("赵云"));
  EXPECT_TRUE(Enabled(cmd::kSaveAs));
  EXPECT_FALSE(Enabled(cmd::kSave)) << "nothing changed yet";
  EXPECT_TRUE(Enabled(cmd::kShowGenerals));
  // This list is enabled only when the data comes from the running game, as the memory test shows.
  EXPECT_FALSE(Enabled(cmd::kShowBattlefieldGenerals)) << "only from the game";
}

TEST_F(EditorWindowTest, AWrongSizedFileChangesNothing) {
  OpenSave(save);
  const int rows = Model().rowCount();
  // A file of 45999 zero bytes is rejected. The message is shown, while the earlier save path and
  // rows stay as they were.
  WriteFileBytes(tmp / "bad.dat", Bytes(45999, 0));
  OpenSave(tmp / "bad.dat");
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("无法打开存档\n请确认文件是否正确或正在被其它程序使用"));
  EXPECT_EQ(View().SavePath(), save);
  EXPECT_EQ(Model().rowCount(), rows);
}

TEST_F(EditorWindowTest, ShowsKindsAndSortsByIntegerKeys) {
  OpenSave(save);
  Command(cmd::kShowFreeModeScores);
  ASSERT_EQ(Model().rowCount(), 87);
  const int cleared = 3;  // "通关次数"
  ASSERT_EQ(Header(cleared), QStringLiteral("通关次数"));
  // Clicks alternate between descending and ascending order; Refresh restores record order, in
  // which row r shows record r.
  View().SortColumn(cleared);  // first click: descending
  for (int r = 1; r < Model().rowCount(); ++r)
    ASSERT_GE(Cell(r - 1, cleared).toInt(), Cell(r, cleared).toInt()) << r;
  View().SortColumn(cleared);  // second click: ascending
  for (int r = 1; r < Model().rowCount(); ++r) ASSERT_LE(Cell(r - 1, cleared).toInt(), Cell(r, cleared).toInt());
  Command(cmd::kRefresh);  // back to record order
  for (int r = 0; r < Model().rowCount(); ++r) ASSERT_EQ(Model().RecordOfRow(r), static_cast<std::uint32_t>(r));

  // Each list is checked for rows and columns; after the loop the last list shown is the move
  // effects list.
  for (int id : {cmd::kShowGeneralWeapons, cmd::kShowBodyguards, cmd::kShowShuraGlobal, cmd::kShowShuraGeneral,
                 cmd::kShowShuraWeapons, cmd::kShowShuraBodyguards, cmd::kShowMusouModeScores, cmd::kShowMusouSaves,
                 cmd::kShowMotion, cmd::kShowAttack, cmd::kShowNpcGenerals, cmd::kShowWeaponTable,
                 cmd::kShowMoveEffects}) {
    Command(id);
    EXPECT_GT(Model().rowCount(), 0) << id;
    EXPECT_GT(Model().columnCount(), 0) << id;
  }
  EXPECT_EQ(View().CurrentKind(), MoveEffectsKind);
  Command(cmd::kShowMotion);
  EXPECT_EQ(Model().rowCount(), 21760);
}

TEST(RecordListModelTest, MinusOneSortsAboveEveryValue) {
  RecordListModel model;
  // The model has one column and four rows. AddRow returns the cache row for a record, and SetCell
  // stores the key that sorting uses.
  model.Begin({QStringLiteral("a")}, 4);
  const std::int32_t keys[] = {5, -1, 3, -7};
  for (std::uint32_t r = 0; r < 4; ++r) model.SetCell(model.AddRow(r), 0, keys[r], nullptr);
  model.End();
  auto order = [&model] {
    std::vector<std::int32_t> k;
    for (int r = 0; r < model.rowCount(); ++r) k.push_back(model.Key(model.CacheRow(r), 0));
    return k;
  };
  model.SortByColumn(0);
  // Sorting ranks -1 above every other value in both directions, so it comes first when descending
  // and last when ascending. For example, 5, -1, 3, -7 becomes -1, 5, 3, -7.
  EXPECT_EQ(order(), (std::vector<std::int32_t>{-1, 5, 3, -7})) << "first click: descending, -1 first";
  model.SortByColumn(0);
  EXPECT_EQ(order(), (std::vector<std::int32_t>{-7, 3, 5, -1})) << "then ascending, -1 last";
  model.SortByColumn(0);
  EXPECT_EQ(order().front(), -1);
  // Row 0 holds the key -1, which was added for record 1, so sorting moves rows without changing
  // their record numbers.
  EXPECT_EQ(model.RecordOfRow(0), 1u) << "rows keep their record numbers";
}

TEST_F(EditorWindowTest, HeaderDragIsKeptAndSavedInTheLayout) {
  OpenSave(save);
  QHeaderView* header = Table().horizontalHeader();
  const QString second = Header(1), third = Header(2);
  // moveSection changes only the on-screen order. Leaving the list and coming back shows the drag
  // written into the model's column order.
  header->moveSection(1, 2);  // swap the 2nd and 3rd columns on screen
  Command(cmd::kShowBodyguards);
  Command(cmd::kShowGenerals);
  EXPECT_EQ(Header(1), third) << "the drag was folded into the order";
  EXPECT_EQ(Header(2), second);
  Command(cmd::kSaveLayout);
  EXPECT_EQ(fs::file_size(program / "HeaderOrder.dat"), 23556u);
  // A new run reads the layout.
  frame.reset();
  // The in-memory orders are cleared, so the reopened order can only come from HeaderOrder.dat.
  ResetColumnOrders();
  Start(program);
  OpenSave(save);
  EXPECT_EQ(Header(1), third);
  // Restoring the defaults without a defaults file drops nothing but the drag.
  header = Table().horizontalHeader();
  header->moveSection(0, 3);
  Command(cmd::kRestoreLayout);
  EXPECT_EQ(Header(0), QStringLiteral("序号"));
}

TEST_F(EditorWindowTest, CopiesTheSelectedRowsAsTabSeparatedText) {
  OpenSave(save);
  // Rows are selected as 2 then 0, but copied in row order. The header line and each row end every
  // cell with a tab and end the line with a newline.
  SelectRows({2, 0});
  Command(cmd::kCopyList);
  QString expected;
  for (int c = 0; c < Model().columnCount(); ++c) expected += Header(c) + u'\t';
  expected += u'\n';
  for (int r : {0, 2}) {
    for (int c = 0; c < Model().columnCount(); ++c) expected += Cell(r, c) + u'\t';
    expected += u'\n';
  }
  EXPECT_EQ(QApplication::clipboard()->text(), expected);
  // Selection commands.
  Command(cmd::kSelectAll);
  EXPECT_EQ(View().GetSelectedItems().size(), static_cast<std::size_t>(Model().rowCount()));
  SelectRows({0});
  Command(cmd::kInvertSelection);
  EXPECT_EQ(View().GetSelectedItems().size(), static_cast<std::size_t>(Model().rowCount() - 1));
  Command(cmd::kSelectNone);
  EXPECT_TRUE(View().GetSelectedItems().empty());
  EXPECT_FALSE(Enabled(cmd::kCopyList));
  // Selecting with the mouse alone enables the copy shortcut at once.
  Table().selectRow(1);
  EXPECT_TRUE(Enabled(cmd::kCopyList));
}

TEST_F(EditorWindowTest, PastesAMovRowAndAsksBeforeClosing) {
  Command(cmd::kShowMotion);
  SelectRows({5, 6});
  // Copying with two rows selected is refused, and pasting before any copy is refused. Each
  // refusal shows its own message.
  Command(cmd::kCopyMotionRow);
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("仅支持单行"));
  SelectRows({200});
  Command(cmd::kPasteMotionRow);
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("请先复制行"));
  SelectRows({5});
  Command(cmd::kCopyMotionRow);
  SelectRows({200});
  Command(cmd::kPasteMotionRow);
  // A motion row is compared over its 16 bytes: after the paste, record 200 equals record 5.
  EXPECT_EQ(Bytes(MotionRecord(200), MotionRecord(200) + 16), Bytes(MotionRecord(5), MotionRecord(5) + 16));
  EXPECT_TRUE(View().DataModified());
  EXPECT_FALSE(Enabled(cmd::kRefresh)) << "refresh waits for a save";
  // Closing asks; Cancel keeps the window, Save writes the archive.
  prompter.answers.push_back(Prompter::Answer::Cancel);
  // Closing with unsaved changes asks first. Cancel returns false and keeps the window, and Save
  // writes LINKDATA.BIN before closing. The settings file is then in the program folder.
  EXPECT_FALSE(frame->close());
  const Bytes archiveBefore = ReadFileBytes(game / "linkdata" / "LINKDATA.BIN");
  prompter.answers.push_back(Prompter::Answer::Save);
  EXPECT_TRUE(frame->close());
  EXPECT_NE(ReadFileBytes(game / "linkdata" / "LINKDATA.BIN"), archiveBefore);
  EXPECT_TRUE(fs::exists(program / "DrennikEditor.ini"));
}

TEST_F(EditorWindowTest, ResetsAGeneralAndSavesTheFile) {
  OpenSave(save);
  const int row = RowOfRecord(0);
  ASSERT_GE(row, 0);
  SelectRows({row});
  // Initialising general 0 sets its life, column 2, to 300. Saving writes 300 as a 16-bit value at
  // offset 236+2 and recomputes the checksum.
  Command(cmd::kInitialiseGenerals);
  EXPECT_TRUE(View().DataModified());
  EXPECT_EQ(Cell(row, 2), QStringLiteral("300"));  // life
  EXPECT_TRUE(Enabled(cmd::kSave));
  Command(cmd::kSave);
  EXPECT_FALSE(View().DataModified());
  const Bytes after = ReadFileBytes(save);
  EXPECT_EQ(ReadU16(after.data() + 236 + 2), 300);
  EXPECT_EQ(ReadU32(after.data() + kChecksumOffset), ComputeSaveChecksum(after.data()));
  // Only general 0's record and the checksum changed.
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool general0 = i >= 236 && i < 236 + 88;
    const bool checksum = i >= kChecksumOffset && i < kChecksumOffset + 4;
    if (!general0 && !checksum) {
      ASSERT_EQ(after[i], original[i]) << i;
    }
  }
  // Weapons to level 4 on the weapon list.
  Command(cmd::kShowGeneralWeapons);
  SelectRows({RowOfRecord(5)});
  Command(cmd::kWeaponsToLevel4);
  EXPECT_EQ(GetFieldValue(5, View().DataManager(), 3, GeneralWeaponsKind), 7);
}

TEST_F(EditorWindowTest, SaveAsMovesTheSavePath) {
  OpenSave(save);
  // Save As writes a full save image of kSaveImageSize bytes and makes the new file the current
  // save path.
  prompter.paths.push_back(Q(tmp / "copy.dat"));
  Command(cmd::kSaveAs);
  EXPECT_EQ(View().SavePath(), tmp / "copy.dat");
  EXPECT_EQ(ReadFileBytes(tmp / "copy.dat").size(), kSaveImageSize);
}

TEST_F(EditorWindowTest, ConfirmDiscardBeforeChangingTheSource) {
  OpenSave(save);
  SelectRows({0});
  Command(cmd::kInitialiseGenerals);
  // Answering Yes keeps the changes and only shows where to save them; answering No drops the
  // changes and opens the file.
  prompter.answers.push_back(Prompter::Answer::Yes);
  OpenSave(save);
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("请使用文件菜单下的保存命令\n选择保存到内存或文件"));
  EXPECT_TRUE(View().DataModified());
  // Clears any path that the refused open left queued, so the next open uses the new one.
  prompter.paths.clear();
  prompter.answers.push_back(Prompter::Answer::No);
  OpenSave(save);
  EXPECT_FALSE(View().DataModified()) << "the changes were dropped";
}

class EditorMemoryTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_TRUE(standin.Start(save.string())) << standin.error();
    ::setenv("DRENNIK_GAME_PID", std::to_string(standin.pid()).c_str(), 1);
  }
  GameStandin standin;
};

TEST_F(EditorMemoryTest, AttachEditSaveToMemoryAndDetach) {
  Command(cmd::kAttach);
  ASSERT_TRUE(View().IsGameSource()) << prompter.LastMessage().toStdString();
  EXPECT_EQ(View().CurrentKind(), GeneralsKind);
  EXPECT_TRUE(Enabled(cmd::kShowBattlefieldGenerals));
  EXPECT_TRUE(Enabled(cmd::kPatchSaves));
  SelectRows({RowOfRecord(0)});
  Command(cmd::kInitialiseGenerals);
  Command(cmd::kSave);
  EXPECT_FALSE(View().DataModified());
  const auto life = standin.Read(GameStandin::kSaveAddress + 236 + 2, 2);
  ASSERT_TRUE(life.has_value());
  EXPECT_EQ(ReadU16(life->data()), 300);
  Command(cmd::kShowBattlefieldGenerals);
  EXPECT_GT(Model().rowCount(), 0);
  // A patch toggles and its check mark follows.
  Command(cmd::kPatchNpcKills);
  EXPECT_TRUE(frame->Action(cmd::kPatchNpcKills)->isChecked());
  EXPECT_EQ(standin.Read(0x44C44C, 2), (Bytes{0xEB, 0x7A}));
  // Attaching twice, and detaching when not attached, each show a message. Detaching empties the
  // list and disables Save and the patches.
  Command(cmd::kAttach);
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("已经Attach到游戏"));
  Command(cmd::kDetach);
  EXPECT_FALSE(View().HasDataSource());
  EXPECT_FALSE(View().HasDataKind());
  EXPECT_EQ(Model().rowCount(), 0);
  EXPECT_FALSE(Enabled(cmd::kSave));
  EXPECT_FALSE(Enabled(cmd::kPatchSaves));
  Command(cmd::kDetach);
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("尚未Attach到游戏，无需Dettach"));
}

TEST_F(EditorMemoryTest, SaveIsRefusedAfterTheGameChangedItsData) {
  Command(cmd::kAttach);
  ASSERT_TRUE(View().IsGameSource());
  SelectRows({RowOfRecord(0)});
  Command(cmd::kInitialiseGenerals);
  ASSERT_EQ(standin.Command("set 30000 1"), "ok");
  const auto before = standin.Read(GameStandin::kSaveAddress, kSaveImageSize);
  Command(cmd::kSave);
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("数据已经在编辑器外被改动!\n为防止错误，保存功能将被禁用"));
  EXPECT_EQ(standin.Read(GameStandin::kSaveAddress, kSaveImageSize), before);
  EXPECT_FALSE(View().DataModified());
  EXPECT_FALSE(Enabled(cmd::kSave));
}

TEST_F(EditorMemoryTest, UnknownBuildAndExitedGame) {
  ASSERT_EQ(standin.Command("probe unknown"), "ok");
  Command(cmd::kAttach);
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("未知的游戏版本"));
  EXPECT_FALSE(View().Game().IsOpen());
  ASSERT_EQ(standin.Command("probe known"), "ok");
  Command(cmd::kAttach);
  ASSERT_TRUE(View().IsGameSource());
  standin.Stop();
  Command(cmd::kShowBodyguards);
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("你已经退出游戏"));
  EXPECT_EQ(View().CurrentKind(), GeneralsKind) << "the list stays";
  Command(cmd::kPatchSaves);
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("打补丁失败"));
}

}  // namespace
}  // namespace drennik::test
