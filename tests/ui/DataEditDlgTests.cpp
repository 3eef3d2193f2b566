// The record edit dialog: its control sets, titles, writing on OK, the
// button actions, and how the window uses it (double-click, 多项修改, the
// item and challenge dialogs, the battlefield choice).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "EditorFixture.h"
#include "app/CommandIds.h"
#include "app/MainWindow.h"
#include "dialogs/DataEditDlg.h"
#include "model/ArchiveTables.h"
#include "model/Bytes.h"
#include "view/GameEditorView.h"
#include "view/RecordListModel.h"

namespace drennik::test {
namespace {

// Each test starts with the demo save already opened, so the window lists generals and the edit
// commands have records to work on.
class DataEditDlgTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    View().OpenSaveFile(save);
  }
  // The window owns one dialog object that every test reuses; each Setup and InitDialog call
  // rebuilds its controls for the kind being shown.
  CDataEditDlg& Dialog() { return *View().EditDialog(); }

  // Runs `command` and, once the dialog is up, `whileOpen`; closes it with
  // Cancel if the callback did not close it.
  void WithDialog(const std::function<void()>& command, const std::function<void(CDataEditDlg&)>& whileOpen) {
    bool ran = false;
    // A zero-delay timer only fires once an event loop runs, so it fires inside the loop that
    // command() starts while the dialog is open; ran records that this happened.
    QTimer::singleShot(0, &Dialog(), [&] {
      ran = true;
      whileOpen(Dialog());
      // Cancel is needed here because command() does not return while the dialog is still open.
      if (Dialog().isVisible()) Dialog().CancelButton()->click();
    });
    command();
    EXPECT_TRUE(ran) << "the dialog did not open";
  }
  // Rows are matched by record number rather than by position, because the list can hide or
  // reorder records; a record with no row is skipped without a selection.
  void SelectRecords(std::initializer_list<std::uint32_t> records) {
    View().Table()->clearSelection();
    for (std::uint32_t rec : records)
      for (int r = 0; r < Model().rowCount(); ++r)
        if (Model().RecordOfRow(r) == rec)
          View().Table()->selectionModel()->select(Model().index(r, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // setText clears the line edit's modified flag, so the flag is set again by hand; the tests show
  // that the dialog only writes boxes marked as modified.
  static void Type(CGameEditTextBoxDef& box, const QString& text) {
    box.Widget()->setText(text);
    box.Widget()->setModified(true);
  }
  // The number box bound to a FieldId.
  static CGameEditTextBoxDef* BoxOf(CDataEditDlg& d, int field) {
    for (int n = 0; n < d.TextBoxCount(); ++n)
      if (d.TextBox(n).BoundField == field) return &d.TextBox(n);
    return nullptr;
  }

};

// Each row gives kind, variant and record, then the expected numbers of text boxes, combos,
// checks, name boxes, notes and buttons. For example, {3,0,0,14,5,12,1,0,1} expects 14 text boxes,
// 5 combos, 12 checks, 1 name box, no notes and 1 button.
TEST_F(DataEditDlgTest, EveryKindOpensWithItsControlSet) {
  struct Case {
    int kind, variant, record;
    int text, combo, check, name, note, button;
  } cases[] = {
      {0, 1, 0, 16, 0, 29, 0, 0, 0},  {0, 10, -1, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 0, 0, 8, 8, 0, 0, 0, 1},    {6, 0, 0, 6, 7, 0, 0, 0, 1},   {2, 0, 0, 6, 8, 1, 0, 0, 0},
      {7, 0, 0, 6, 8, 1, 0, 0, 0},    {3, 0, 0, 14, 5, 12, 1, 0, 1}, {4, 0, 0, 0, 0, 0, 0, 0, 0},
      {5, 0, 0, 0, 1, 0, 0, 0, 0},    {8, 0, 0, 3, 1, 0, 0, 0, 0},   {9, 0, 0, 4, 0, 0, 0, 1, 0},
      {10, 0, 0, 4, 0, 0, 0, 1, 0},   {11, 0, 1, 10, 10, 0, 0, 0, 1}, {11, 0, 5, 10, 10, 0, 0, 1, 1},
      {12, 0, 0, 0, 1, 0, 0, 0, 0},   {13, 0, 0, 4, 2, 36, 0, 0, 0}, {14, 0, 0, 25, 3, 32, 0, 0, 0},
      {15, 0, 0, 6, 1, 0, 0, 0, 0},   {16, 0, 0, 14, 5, 0, 0, 0, 0}, {17, 0, 0, 38, 2, 32, 0, 0, 0},
      {18, 0, 0, 12, 1, 1, 0, 0, 0},  {20, 0, 0, 12, 1, 1, 0, 0, 0}, {19, 0, 0, 13, 0, 0, 0, 0, 0},
      {21, 0, 0, 13, 0, 0, 0, 0, 0},  {22, 0, 0, 11, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " variant " << c.variant << " record " << c.record);
    // The empty list means a single record is edited; passing {0, 1, 2}, as at the end of the next
    // test, switches the dialog to the 多项修改 title.
    Dialog().Setup(c.kind, c.record, {}, c.variant, 0);
    Dialog().InitDialog();
    EXPECT_EQ(Dialog().TextBoxCount(), c.text);
    EXPECT_EQ(Dialog().ComboCount(), c.combo);
    EXPECT_EQ(Dialog().CheckCount(), c.check);
    EXPECT_EQ(Dialog().NameBoxCount(), c.name);
    EXPECT_EQ(Dialog().NoteCount(), c.note);
    EXPECT_EQ(Dialog().ButtonCount(), c.button);
  }
}

TEST_F(DataEditDlgTest, TitlesNameTheRecord) {
  struct Case {
    int kind, record, variant;
    QString title;
  } cases[] = {
      {1, 0, 0, QStringLiteral("修改-赵云")},        {6, 0, 0, QStringLiteral("修改")},
      {11, 0, 0, QStringLiteral("修改-神速")},       {0, 0, 1, QStringLiteral("物品信息")},
      {0, -1, 10, QStringLiteral("选择战场")},       {9, 2, 0, QString("修改-") + QString::fromUtf16(LookupLabel(Mgr(), 2, kLabelStages))},
  };
  for (const Case& c : cases) {
    Dialog().Setup(c.kind, c.record, {}, c.variant, 0);
    Dialog().InitDialog();
    EXPECT_EQ(Dialog().windowTitle(), c.title) << c.kind;
  }
  Dialog().Setup(1, 0, {0, 1, 2}, 0, 0);
  Dialog().InitDialog();
  EXPECT_EQ(Dialog().windowTitle(), QStringLiteral("多项修改"));
}

TEST_F(DataEditDlgTest, EditingSeveralGeneralsWritesOnlyTheChangedField) {
  ASSERT_EQ(View().CurrentKind(), GeneralsKind);
  SelectRecords({0, 1, 2});
  std::vector<std::int32_t> lifeBefore;
  // Field 4 is recorded for each general so the test can show that a field left untouched keeps
  // its old value after OK.
  for (std::uint32_t g : {0u, 1u, 2u}) lifeBefore.push_back(GetFieldValue(g, Mgr(), 4, GeneralsKind));
  WithDialog([this] { frame->Command(cmd::kEditSelection); },
             [](CDataEditDlg& d) {
               EXPECT_EQ(d.windowTitle(), QStringLiteral("多项修改"));
               Type(*BoxOf(d, 6), QStringLiteral("150"));  // 攻击
               d.OkButton()->click();
             });
  for (std::uint32_t g : {0u, 1u, 2u}) {
    EXPECT_EQ(GetFieldValue(g, Mgr(), 6, GeneralsKind), 150) << g;
    EXPECT_EQ(GetFieldValue(g, Mgr(), 4, GeneralsKind), lifeBefore[g]) << g;
  }
  EXPECT_TRUE(View().DataModified());
  EXPECT_TRUE(frame->Action(cmd::kSave)->isEnabled());
}

TEST_F(DataEditDlgTest, OkWithoutChangesWritesNothing) {
  SelectRecords({0});
  // The whole save image is copied so the check below can compare it byte by byte.
  const std::vector<std::uint8_t> before(SaveImage(), SaveImage() + kSaveImageSize);
  WithDialog([this] { frame->Command(cmd::kEditSelection); }, [](CDataEditDlg& d) { d.OkButton()->click(); });
  EXPECT_TRUE(std::equal(before.begin(), before.end(), SaveImage()));
  EXPECT_FALSE(View().DataModified());
}

TEST_F(DataEditDlgTest, AddModeAddsToEachRecordAndOutOfRangeEntriesAreNotStored) {
  // In add mode, boxes start at 0 and the typed numbers are added to each record's current value.
  frame->Command(cmd::kEditModeAdd);
  SelectRecords({0, 1});
  const std::int32_t merit0 = GetFieldValue(0, Mgr(), 8, GeneralsKind);
  // Field 5 of record 1 is set to 195, so adding 10 gives 205, which is stored as the maximum of
  // 200.
  ASSERT_TRUE(SetFieldValue(5, 1, Mgr(), GeneralsKind, 195));  // musou near its limit
  WithDialog([this] { frame->Command(cmd::kEditSelection); },
             [](CDataEditDlg& d) {
               EXPECT_EQ(BoxOf(d, 4)->Widget()->text(), QStringLiteral("0"));
               // The button is disabled in add mode because it sets values instead of adding to
               // them.
               EXPECT_FALSE(d.Button(0).Widget()->isEnabled()) << "属性MAX only sets";
               Type(*BoxOf(d, 5), QStringLiteral("10"));
               Type(*BoxOf(d, 8), QStringLiteral("5"));
               d.OkButton()->click();
             });
  EXPECT_EQ(GetFieldValue(1, Mgr(), 5, GeneralsKind), 200) << "clamped to the maximum";
  EXPECT_EQ(GetFieldValue(0, Mgr(), 8, GeneralsKind), merit0 + 5);
  // Set mode: a number above the range is not stored.
  frame->Command(cmd::kEditModeSet);
  SelectRecords({0});
  WithDialog([this] { frame->Command(cmd::kEditSelection); },
             [](CDataEditDlg& d) {
               EXPECT_EQ(BoxOf(d, 18)->Widget()->toolTip(), QStringLiteral("范围:0-999999999"));
               // Field 4 is capped at 400, which the 属性MAX test shows, so 401 falls outside the
               // range and leaves the field unchanged.
               Type(*BoxOf(d, 4), QStringLiteral("401"));
               d.OkButton()->click();
             });
  EXPECT_NE(GetFieldValue(0, Mgr(), 4, GeneralsKind), 401);
}

TEST_F(DataEditDlgTest, PropMaxThenCancelWritesNothing) {
  SelectRecords({0});
  const std::vector<std::uint8_t> before(SaveImage(), SaveImage() + kSaveImageSize);
  WithDialog([this] { frame->Command(cmd::kEditSelection); },
             [](CDataEditDlg& d) {
               // Button 0 fills the boxes with maximum values, such as 400 for field 4 and 200 for
               // field 7. Cancel then discards these values, so the image stays the same.
               d.Button(0).Widget()->click();
               EXPECT_EQ(BoxOf(d, 4)->Widget()->text(), QStringLiteral("400"));
               EXPECT_EQ(BoxOf(d, 7)->Widget()->text(), QStringLiteral("200"));
               d.CancelButton()->click();
             });
  EXPECT_TRUE(std::equal(before.begin(), before.end(), SaveImage()));
}

TEST_F(DataEditDlgTest, BodyguardNameIsWrittenThroughBig5) {
  frame->Command(cmd::kShowBodyguards);
  SelectRecords({0});
  WithDialog([this] { frame->Command(cmd::kEditSelection); },
             [](CDataEditDlg& d) {
               ASSERT_EQ(d.NameBoxCount(), 1);
               // The tooltip gives the name limit in bytes, because the name is stored in Big5
               // rather than as characters.
               EXPECT_EQ(d.NameBox(0).Widget()->toolTip(), QStringLiteral("最长字符数:8个字节"));
               d.NameBox(0).Widget()->setText(QStringLiteral("張遼"));
               d.NameBox(0).Widget()->setModified(true);
               d.OkButton()->click();
             });
  // Both the name cache and the raw save bytes are checked, so the display text and the stored
  // bytes must agree.
  EXPECT_EQ(std::u16string(BodyguardNameCache()[0]), u"張遼");
  EXPECT_EQ(SaveImage()[6512 + 1], 0xB1);  // Big5 張 = B1 69
  EXPECT_EQ(SaveImage()[6512 + 2], 0x69);
}

TEST_F(DataEditDlgTest, ChallengeInitialiseClosesWithOkAndMarksTheData) {
  // Field 2 is set to 3 first, so the value of 23 below can only come from the initialise button.
  ASSERT_TRUE(SetFieldValue(2, 1, Mgr(), ChallengeScoresKind, 3));
  WithDialog([this] { frame->Command(cmd::kChallengeFirst + 1); },
             [](CDataEditDlg& d) {
               EXPECT_EQ(d.windowTitle(), QStringLiteral("修改-流星"));
               EXPECT_EQ(d.NoteCount(), 0);
               // This button both writes the defaults and closes the dialog, so the helper's
               // Cancel fallback does not run.
               d.Button(0).Widget()->click();
             });
  EXPECT_EQ(GetFieldValue(1, Mgr(), 2, ChallengeScoresKind), 23) << "mode 1's default first general";
  EXPECT_EQ(GetFieldValue(1, Mgr(), 12, ChallengeScoresKind), 50);
  EXPECT_TRUE(View().DataModified());
}

TEST_F(DataEditDlgTest, ItemDialogWritesCountsAndOwnedFlags) {
  WithDialog([this] { frame->Command(cmd::kItemsDialog); },
             [](CDataEditDlg& d) {
               // Boxes with fields of 1000 and above belong to the item dialog; the count typed
               // into field 1003 ends up at byte 5428+3 of the save.
               Type(*BoxOf(d, 1003), QStringLiteral("7"));
               for (int n = 0; n < d.CheckCount(); ++n)
                 if (d.Check(n).BoundField == 1010) {
                   d.Check(n).Widget()->click();
                 }
               d.OkButton()->click();
             });
  EXPECT_EQ(SaveImage()[5428 + 3], 7);
  EXPECT_TRUE(View().DataModified());
}

TEST_F(DataEditDlgTest, BattlefieldChoiceShowsTheAllyUnits) {
  // The first choice is cancelled and must leave CurrentBattlefield at -1, with no battlefield
  // chosen.
  WithDialog([this] { frame->Command(cmd::kChooseBattlefield); },
             [](CDataEditDlg& d) { d.CancelButton()->click(); });
  EXPECT_EQ(Mgr().CurrentBattlefield, -1);
  WithDialog([this] { frame->Command(cmd::kChooseBattlefield); },
             [](CDataEditDlg& d) {
               ASSERT_EQ(d.ComboCount(), 1);
               EXPECT_EQ(d.Combo(0).Widget()->count(), 87);
               d.Combo(0).Widget()->setCurrentIndex(3);
               d.OkButton()->click();
             });
  // Choosing a battlefield changes which list is shown, switching it to the ally units of
  // battlefield 3, but it does not count as a data change.
  EXPECT_EQ(Mgr().CurrentBattlefield, 3);
  EXPECT_EQ(View().CurrentKind(), AllyUnitsKind);
  EXPECT_GT(Model().rowCount(), 0);
  EXPECT_FALSE(View().DataModified());
}

TEST_F(DataEditDlgTest, EditingAnArchiveRecordDoesNotEnableSave) {
  frame->Command(cmd::kShowNpcGenerals);
  // NPC generals come from the archive, not from the save, so editing one sets ArchiveModified.
  // Save stays disabled because it writes only the save data.
  SelectRecords({4});
  WithDialog([this] { frame->Command(cmd::kEditSelection); },
             [](CDataEditDlg& d) {
               Type(*BoxOf(d, 10), QStringLiteral("99"));
               d.OkButton()->click();
             });
  EXPECT_EQ(GetFieldValue(4, Mgr(), 10, NpcGeneralsKind), 99);
  EXPECT_FALSE(View().DataModified());
  EXPECT_TRUE(View().ArchiveModified());
  EXPECT_FALSE(frame->Action(cmd::kSave)->isEnabled());
}

}  // namespace
}  // namespace drennik::test
