// The field-bound controls on real widgets (offscreen platform): parsing of
// the numeric entry in the three edit modes, what the boxes show when they
// open, tooltips and length limits, writing back into one or several records
// of the save image, the drop-down list and check box state, the game-text
// box through the Traditional Chinese code page, and the two button actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QString>
#include <QWidget>

#include "dialogs/BoundControls.h"
#include "model/DataKinds.h"
#include "model/GameDataMgr.h"
#include "model/LabelTables.h"
#include "model/SaveImage.h"
#include "sources/CodePageConverter.h"

// Drives the bound controls through real Qt widgets and the process-wide save image, checking what
// each widget shows and which bytes of the image change. The fixture zeroes the image and the
// bodyguard name cache before each test, and loops that reuse the image call SetUp again per case,
// so any non-zero byte afterwards came from the code under test. Controls are used in the dialog's
// order: Bind and set the members, Attach to a parent, InitWindow, then a simulated edit and
// WriteBack. Table tests run each case under SCOPED_TRACE, and PrintTo lets gtest print QString
// values as quoted UTF-8.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace drennik {
namespace {

// Passed as the field number to Bind, GetFieldValue and WriteBoundValue, while SetLife and Life
// touch the same two bytes directly, so every test checks the stored bytes independently of the
// code under test.
constexpr std::uint32_t kLifeField = 4;  // kind 1: u16 at byte 2 of the 88-byte general record
// Start of bodyguard 0's name; NameBytes steps 36 bytes per bodyguard from here.
constexpr std::size_t kBodyguardNameAt = save_offsets::kBodyguards + 1;

// Every test starts from an all-zero save image and a fresh data manager.
class BoundFixture : public ::testing::Test {
 protected:
  // Also called by hand inside case loops, because the save image is global and would otherwise
  // carry writes from one case into the next.
  void SetUp() override {
    // A fully zeroed image is what lets tests expect 0 for every byte they did not write.
    std::fill_n(SaveImage(), kSaveImageSize, std::uint8_t{0});
    // The name cache is global too; clearing it keeps names from an earlier test out of
    // FormatField's output.
    for (auto& entry : BodyguardNameCache()) std::fill(std::begin(entry), std::end(entry), u'\0');
  }

  // General g starts 88 bytes after general g-1, e.g. g = 2 starts 176 bytes into the generals
  // block.
  static std::uint8_t* General(std::uint32_t g) { return SaveImage() + save_offsets::kGenerals + 88 * g; }
  // Stores little-endian: 350 = 0x015E gives byte 2 = 0x5E and byte 3 = 0x01.
  static void SetLife(std::uint32_t g, std::uint16_t v) {
    General(g)[2] = static_cast<std::uint8_t>(v & 0xFF);
    General(g)[3] = static_cast<std::uint8_t>(v >> 8);
  }
  static std::uint32_t Life(std::uint32_t g) { return General(g)[2] | (General(g)[3] << 8); }
  static std::uint32_t U32At(std::size_t offset) {
    const std::uint8_t* p = SaveImage() + offset;
    // The top byte is widened to 32 bits before the shift, since a byte of 0x80 or more promoted
    // to int and shifted by 24 would overflow a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }

  // A text box bound to the life of the listed generals, opened like the
  // dialog does: members first, then the widget and its initialisation.
  void OpenLifeBox(CGameEditTextBoxDef& box, const std::uint32_t* list, std::uint32_t count,
                   std::uint32_t min, std::uint32_t max, int mode) {
    // With one record, the record number is passed and the list is dropped; with several, the list
    // is passed and record 0 stands as the first.
    const int first = count == 1 ? static_cast<int>(list[0]) : 0;
    box.Bind(GeneralsKind, first, count == 1 ? nullptr : list, count, kLifeField);
    box.Min = min;
    box.Max = max;
    box.EditMode = mode;
    // Value is read from BoundRecord as the dialog does, so for a list it is the life of whichever
    // record BoundRecord names.
    box.Value = static_cast<std::uint32_t>(GetFieldValue(static_cast<std::uint32_t>(box.BoundRecord), mgr,
                                                         kLifeField, GeneralsKind));
    box.Attach(&parent);
    // An ASSERT here returns only from this helper; the calling test carries on and its later
    // checks fail instead.
    ASSERT_TRUE(box.InitWindow());
  }

  // What the user does: types a text into the box.
  static void Type(QLineEdit* edit, const QString& text) {
    // QLineEdit::setText clears the modified flag, so it is set again afterwards; WriteBack
    // ignores a box whose text was not modified by the user.
    edit->setText(text);
    edit->setModified(true);
  }

  // A fresh manager per test, used by GetFieldValue, FormatField and WriteBack.
  CGameDataMgr mgr;
  // Owns every widget a test attaches; its destruction deletes them.
  QWidget parent;
};

// ---- ParseEntry --------------------------------------------------------------

struct ParseCase {
  const char* name;
  // 0 sets the typed number, 1 adds it to current, 2 subtracts it from current; other values are
  // refused.
  int mode;
  std::uint32_t min, max;
  bool emptyMeansNone;
  const char16_t* text;
  // The record's present value, the base for add and subtract.
  std::uint32_t current;
  bool ok;
  std::uint32_t out;  // checked only when ok
};

TEST(BoundParseEntry, TableOfCases) {
  // Worked rules: add 100 to 150 under Max 200 gives 250, clamped to 200; subtract 49 from 50 with
  // Min 1 gives 1, and subtract 50 gives 0, raised to Min 1, but subtract 60 goes below zero and
  // is refused; 0xFFFFFFF0 + 16 passes 32 bits and is refused, + 15 gives 0xFFFFFFFF. A current
  // outside Min..Max refuses add and subtract. An empty entry with EmptyMeansNone yields
  // 0xFFFFFFFF in any mode, while a single blank does not count as empty.
  const std::vector<ParseCase> cases = {
      // set
      {"set inside the range", 0, 0, 400, false, u"350", 7, true, 350},
      {"set at Max", 0, 0, 400, false, u"400", 0, true, 400},
      {"set above Max", 0, 0, 400, false, u"401", 0, false, 0},
      {"set below Min", 0, 1, 400, false, u"0", 5, false, 0},
      {"set ignores current", 0, 0, 400, false, u"12", 0xFFFFFFFF, true, 12},
      {"leading blanks", 0, 0, 400, false, u" \t 12", 0, true, 12},
      {"plus sign", 0, 0, 400, false, u"+7", 0, true, 7},
      {"minus sign wraps round", 0, 0, 0xFFFFFFFF, false, u"-1", 0, true, 0xFFFFFFFF},
      {"minus sign, then out of range", 0, 0, 400, false, u"-1", 0, false, 0},
      {"largest value", 0, 0, 0xFFFFFFFF, false, u"4294967295", 0, true, 0xFFFFFFFF},
      {"overflow saturates", 0, 0, 0xFFFFFFFF, false, u"99999999999", 0, true, 0xFFFFFFFF},
      {"overflow is out of range", 0, 0, 999999999, false, u"4294967296", 0, false, 0},
      {"trailing letter", 0, 0, 400, false, u"12a", 0, false, 0},
      {"trailing blank", 0, 0, 400, false, u"12 ", 0, false, 0},
      {"blanks only", 0, 0, 400, false, u"  ", 0, false, 0},
      {"sign only", 0, 0, 400, false, u"-", 0, false, 0},
      {"no digits", 0, 0, 400, false, u"abc", 0, false, 0},
      {"hex is not read", 0, 0, 400, false, u"0x10", 0, false, 0},
      {"full-width digits are not digits", 0, 0, 400, false, u"１２", 0, false, 0},
      // add
      {"add clamps to Max", 1, 0, 200, false, u"100", 150, true, 200},
      {"add inside the range", 1, 0, 200, false, u"100", 30, true, 130},
      {"add zero", 1, 0, 200, false, u"0", 30, true, 30},
      {"add a number above Max", 1, 0, 200, false, u"999", 0, true, 200},
      {"add to a current above Max", 1, 0, 200, false, u"1", 201, false, 0},
      {"add to a current below Min", 1, 1, 200, false, u"1", 0, false, 0},
      {"add past 32 bits", 1, 0, 0xFFFFFFFF, false, u"16", 0xFFFFFFF0, false, 0},
      {"add up to 32 bits", 1, 0, 0xFFFFFFFF, false, u"15", 0xFFFFFFF0, true, 0xFFFFFFFF},
      // subtract
      {"subtract below zero", 2, 1, 400, false, u"60", 50, false, 0},
      {"subtract raised to Min", 2, 1, 400, false, u"49", 50, true, 1},
      {"subtract to zero raised to Min", 2, 1, 400, false, u"50", 50, true, 1},
      {"subtract to zero", 2, 0, 400, false, u"50", 50, true, 0},
      {"subtract inside the range", 2, 0, 400, false, u"20", 350, true, 330},
      {"subtract from a current above Max", 2, 0, 400, false, u"1", 401, false, 0},
      {"subtract from a current below Min", 2, 10, 400, false, u"1", 5, false, 0},
      // empty entry
      {"empty means none", 0, 0, 254, true, u"", 0xFF, true, 0xFFFFFFFF},
      {"empty means none in add mode", 1, 0, 254, true, u"", 500, true, 0xFFFFFFFF},
      {"empty without none", 0, 0, 254, false, u"", 0, false, 0},
      {"blank is not empty", 0, 0, 254, true, u" ", 0, false, 0},
      // other modes
      {"unknown mode", 3, 0, 400, false, u"1", 1, false, 0},
      {"negative mode", -1, 0, 400, false, u"1", 1, false, 0},
  };
  // One parent for all cases; each box deletes its own widget when it goes out of scope at the end
  // of an iteration.
  QWidget parent;
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh box per case, so no Min, Max or mode leaks between cases.
    CGameEditTextBoxBase box;
    box.Min = c.min;
    box.Max = c.max;
    box.EmptyMeansNone = c.emptyMeansNone;
    box.EditMode = c.mode;
    // Not initialised: the length limit of the digits of Max would cut the
    // longer texts of this table.
    box.Attach(&parent)->setText(QString::fromUtf16(c.text));
    // A filler value, so an accepted case must actually write its result to pass.
    std::uint32_t out = 0x5A5A5A5A;
    EXPECT_EQ(box.ParseEntry(c.current, out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.out);
    }
  }
}

// Even with EmptyMeansNone, a box that was never attached has no text to read and reports failure.
TEST(BoundParseEntry, NoWidgetParsesNothing) {
  CGameEditTextBoxBase box;
  box.EmptyMeansNone = true;
  std::uint32_t out = 0;
  EXPECT_FALSE(box.ParseEntry(0, out));
}

// ---- opening a numeric box -------------------------------------------------

struct InitialTextCase {
  const char* name;
  int mode;
  std::uint32_t min, max, value;
  const char* text;
};

TEST(BoundTextBox, InitialText) {
  // Set mode shows Value; add and subtract modes show 0. A Value outside Min..Max shows empty text
  // in every mode, e.g. 0xFF with Max 254, or 0 with Min 1.
  const std::vector<InitialTextCase> cases = {
      {"set mode shows the value", 0, 0, 400, 350, "350"},
      {"set mode at Max", 0, 0, 400, 400, "400"},
      {"set mode at Min", 0, 1, 400, 1, "1"},
      {"add mode shows 0", 1, 0, 400, 350, "0"},
      {"subtract mode shows 0", 2, 0, 400, 350, "0"},
      {"none byte in set mode", 0, 0, 254, 0xFF, ""},
      {"none byte in add mode", 1, 0, 254, 0xFF, ""},
      {"none byte in subtract mode", 2, 0, 254, 0xFF, ""},
      {"all ones is above any Max below it", 0, 0, 999999999, 0xFFFFFFFF, ""},
      {"below Min in set mode", 0, 1, 400, 0, ""},
      {"below Min in add mode", 1, 1, 400, 0, ""},
      {"nine digits", 0, 0, 999999999, 999999999, "999999999"},
  };
  QWidget parent;
  for (const InitialTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    CGameEditTextBoxBase box;
    box.Min = c.min;
    box.Max = c.max;
    box.Value = c.value;
    box.EditMode = c.mode;
    QLineEdit* edit = box.Attach(&parent);
    ASSERT_TRUE(box.InitWindow());
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
    // Filling the box from code does not count as a user edit.
    EXPECT_FALSE(box.IsModified());
    EXPECT_TRUE(edit->alignment().testFlag(Qt::AlignRight));
  }
}

TEST(BoundTextBox, MaxLengthIsTheDigitsOfMax) {
  // The limit is the count of decimal digits of Max: 400 gives 3, 0 and 9 give 1, 4294967295 gives
  // 10.
  const std::vector<std::pair<std::uint32_t, int>> cases = {
      {400, 3}, {999999999, 9}, {0, 1}, {9, 1}, {10, 2}, {4294967295u, 10},
  };
  QWidget parent;
  for (const auto& [max, length] : cases) {
    SCOPED_TRACE(max);
    CGameEditTextBoxBase box;
    box.Max = max;
    box.Attach(&parent);
    ASSERT_TRUE(box.InitWindow());
    EXPECT_EQ(box.Widget()->maxLength(), length);
  }
}

TEST(BoundTextBox, TooltipShowsTheRange) {
  QWidget parent;
  // The tooltip is a fixed prefix followed by Min and Max in decimal, joined by a hyphen.
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, const char*>> cases = {
      {0, 400, "范围:0-400"},
      {1, 999999999, "范围:1-999999999"},
      {0, 4294967295u, "范围:0-4294967295"},
  };
  for (const auto& [min, max, tip] : cases) {
    CGameEditTextBoxBase box;
    box.Min = min;
    box.Max = max;
    box.Attach(&parent);
    ASSERT_TRUE(box.InitWindow());
    // The text is kept in TipText as well as set on the widget.
    EXPECT_EQ(box.TipText, QString::fromUtf8(tip));
    EXPECT_EQ(box.Widget()->toolTip(), QString::fromUtf8(tip));
  }
}

TEST(BoundTextBox, InitWindowWithoutWidgetFails) {
  CGameEditTextBoxBase box;
  // InitWindow fails before Attach and sets no tooltip text.
  EXPECT_FALSE(box.InitWindow());
  EXPECT_TRUE(box.TipText.isEmpty());
}

TEST(BoundTextBox, ShowValueMarksTheTextChanged) {
  QWidget parent;
  CGameEditTextBoxBase box;
  box.Max = 400;
  box.Value = 5;
  box.Attach(&parent);
  ASSERT_TRUE(box.InitWindow());
  ASSERT_FALSE(box.IsModified());
  // Unlike InitWindow, ShowValue marks the box modified, so a value put there by code is written
  // back.
  box.ShowValue(400);
  EXPECT_EQ(box.Widget()->text(), QStringLiteral("400"));
  EXPECT_TRUE(box.IsModified());
}

// ---- writing numeric boxes back ----------------------------------------------

TEST_F(BoundFixture, BoundWriteBackAddModeUsesEachRecordsOwnValue) {
  // Add mode adds 100 to each record's own life: 150 goes to 250 and is clamped to 200, 30 goes to
  // 130, 0 goes to 100, and 250 is skipped because it already exceeds Max 200. One record written
  // is enough for a result of 1.
  SetLife(0, 150);
  SetLife(1, 30);
  SetLife(2, 250);  // above Max: skipped
  SetLife(3, 0);
  const std::uint32_t list[] = {0, 1, 2, 3};
  CGameEditTextBoxDef box;
  OpenLifeBox(box, list, 4, 0, 200, 1);
  // Add mode opens showing 0 whatever the first record holds.
  EXPECT_EQ(box.Widget()->text(), QStringLiteral("0"));
  Type(box.Widget(), QStringLiteral("100"));
  EXPECT_EQ(box.WriteBack(mgr), 1);
  EXPECT_EQ(Life(0), 200u);
  EXPECT_EQ(Life(1), 130u);
  EXPECT_EQ(Life(2), 250u);
  EXPECT_EQ(Life(3), 100u);
  // Reading back through the manager agrees with the raw bytes.
  EXPECT_EQ(static_cast<std::uint32_t>(GetFieldValue(1, mgr, kLifeField, GeneralsKind)), 130u);
}

TEST_F(BoundFixture, BoundWriteBackSubtractModeSkipsRecordsThatWouldGoBelowZero) {
  // Subtracting 49 with Min 1: 50 gives 1, 400 gives 351, and 5 would go below zero, so that
  // record keeps 5 while the others are still written.
  SetLife(4, 50);
  SetLife(5, 5);
  SetLife(6, 400);
  const std::uint32_t list[] = {4, 5, 6};
  CGameEditTextBoxDef box;
  OpenLifeBox(box, list, 3, 1, 400, 2);
  Type(box.Widget(), QStringLiteral("49"));
  EXPECT_EQ(box.WriteBack(mgr), 1);
  EXPECT_EQ(Life(4), 1u);
  EXPECT_EQ(Life(5), 5u);
  EXPECT_EQ(Life(6), 351u);
}

TEST_F(BoundFixture, BoundWriteBackListWithNothingStoredIsZero) {
  // Both currents exceed Max 200, so add mode skips both and WriteBack reports 0.
  SetLife(0, 300);
  SetLife(1, 999);
  const std::uint32_t list[] = {0, 1};
  CGameEditTextBoxDef box;
  OpenLifeBox(box, list, 2, 0, 200, 1);
  Type(box.Widget(), QStringLiteral("10"));
  EXPECT_EQ(box.WriteBack(mgr), 0);
  EXPECT_EQ(Life(0), 300u);
  EXPECT_EQ(Life(1), 999u);
}

TEST_F(BoundFixture, BoundWriteBackOneRecordInSetMode) {
  // 401 is above Max 400 and leaves the record at 350; 400 is stored, and the neighbouring
  // generals 6 and 8 stay 0.
  SetLife(7, 350);
  const std::uint32_t one[] = {7};
  CGameEditTextBoxDef box;
  OpenLifeBox(box, one, 1, 0, 400, 0);
  EXPECT_EQ(box.Widget()->text(), QStringLiteral("350"));
  EXPECT_EQ(box.Widget()->maxLength(), 3);
  Type(box.Widget(), QStringLiteral("401"));
  EXPECT_EQ(box.WriteBack(mgr), 0);
  EXPECT_EQ(Life(7), 350u);
  Type(box.Widget(), QStringLiteral("400"));
  EXPECT_EQ(box.WriteBack(mgr), 1);
  EXPECT_EQ(Life(7), 400u);
  EXPECT_EQ(Life(6), 0u);
  EXPECT_EQ(Life(8), 0u);
}

TEST_F(BoundFixture, BoundWriteBackEmptyListCountWritesNothing) {
  // A list with count 0 writes nothing, even though the list itself holds records 0 and 1.
  SetLife(0, 10);
  const std::uint32_t list[] = {0, 1};
  CGameEditTextBoxDef box;
  box.Bind(GeneralsKind, 0, list, 0, kLifeField);
  box.Max = 400;
  box.Attach(&parent);
  ASSERT_TRUE(box.InitWindow());
  Type(box.Widget(), QStringLiteral("5"));
  EXPECT_EQ(box.WriteBack(mgr), 0);
  EXPECT_EQ(Life(0), 10u);
  EXPECT_EQ(Life(1), 0u);
}

// ---- WriteBoundValue ----------------------------------------------------------

struct WriteCase {
  const char* name;
  int kind;
  int record;
  std::vector<std::uint32_t> list;  // empty: no list
  std::uint32_t count;
  int result;
  // Every other general of 0..58 must still read 0.
  std::vector<std::uint32_t> written;  // generals whose life becomes 77
};

TEST_F(BoundFixture, BoundWriteBoundValueReturnRules) {
  const std::vector<WriteCase> cases = {
      {"one record", GeneralsKind, 3, {}, 1, 1, {3}},
      {"one record out of range", GeneralsKind, 59, {}, 1, 0, {}},
      {"count 1 ignores a list", GeneralsKind, 2, {5}, 1, 1, {2}},
      {"no list writes BoundRecord only", GeneralsKind, 2, {}, 3, 1, {2}},
      {"list written in full", GeneralsKind, 0, {0, 4, 9}, 3, 1, {0, 4, 9}},
      {"list with one refused record", GeneralsKind, 59, {59, 1}, 2, 1, {1}},
      {"list with every record refused", GeneralsKind, 59, {59, 60}, 2, 0, {}},
      {"count 0 with a list", GeneralsKind, 0, {0, 1, 2}, 0, 0, {}},
      {"count shorter than the list", GeneralsKind, 0, {0, 1, 2}, 2, 1, {0, 1}},
      {"unbound", kUnboundKind, 0, {}, 1, 0, {}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The image is shared by every case of this loop, so it is zeroed again per case.
    SetUp();
    CEditCtrlDataMgr b;
    b.BoundKind = c.kind;
    b.BoundRecord = c.record;
    // An empty vector means no list; data() stays valid for the call because the case outlives it.
    b.BoundRecords = c.list.empty() ? nullptr : c.list.data();
    b.BoundCount = c.count;
    b.BoundField = static_cast<int>(kLifeField);
    EXPECT_EQ(WriteBoundValue(b, mgr, 77), c.result);
    // Checking all 59 generals catches writes to records that were not listed.
    for (std::uint32_t g = 0; g < 59; ++g) {
      const bool expected = std::find(c.written.begin(), c.written.end(), g) != c.written.end();
      EXPECT_EQ(Life(g), expected ? 77u : 0u) << "general " << g;
    }
  }
}

TEST(BoundBinding, BindFollowsTheDialogsRules) {
  // Bind keeps the list only when count is above 1; with count 1 the list is dropped; with no list
  // and a count above 1, BoundRecord becomes -1. Unbind restores the defaults checked at the end
  // of this test.
  const std::uint32_t list[] = {8, 3};
  CEditCtrlDataMgr b;
  b.Bind(GeneralsKind, 8, list, 2, 4);
  EXPECT_EQ(b.BoundRecord, 8);
  EXPECT_EQ(b.BoundRecords, list);
  EXPECT_EQ(b.BoundCount, 2u);
  b.Bind(GeneralsKind, 5, list, 1, 4);
  EXPECT_EQ(b.BoundRecord, 5);
  EXPECT_EQ(b.BoundRecords, nullptr);
  b.Bind(GeneralsKind, 5, nullptr, 3, 4);
  EXPECT_EQ(b.BoundRecord, -1);
  EXPECT_TRUE(b.IsBound());
  b.Unbind();
  EXPECT_FALSE(b.IsBound());
  EXPECT_EQ(b.BoundKind, 23);
  EXPECT_EQ(b.BoundRecord, 0);
  EXPECT_EQ(b.BoundRecords, nullptr);
  EXPECT_EQ(b.BoundCount, 1u);
  EXPECT_EQ(b.BoundField, 0);
}

// ---- closing resets ----------------------------------------------------------

TEST(BoundLifecycle, DestroyingTheWidgetsResetsAndUnbinds) {
  // The dialog widget lives in an inner scope; when it is destroyed it deletes the four child
  // widgets, and each control must react by unbinding and resetting its members.
  const std::uint32_t list[] = {1, 2};
  CGameEditTextBoxDef text;
  CGameEditStrBoxDef name;
  CGameEditComboBoxDef combo;
  CGameEditCheckBoxDef check;
  // An empty table, only so that Table is non-null before the reset.
  StrArrayInfo_Ptr table(nullptr, 0);
  {
    QWidget dialog;
    for (CEditCtrlDataMgr* b : std::initializer_list<CEditCtrlDataMgr*>{&text, &name, &combo, &check})
      b->Bind(GeneralsKind, 1, list, 2, 4);
    text.Value = 5;
    text.Min = 1;
    text.Max = 9;
    text.EmptyMeansNone = true;
    text.EditMode = 2;
    name.Text = QStringLiteral("x");
    name.MaxBytes = 8;
    combo.Value = 3;
    combo.HasNoneEntry = true;
    combo.Table = &table;
    check.Value = 1;
    text.Attach(&dialog);
    name.Attach(&dialog);
    combo.Attach(&dialog);
    check.Attach(&dialog);
    ASSERT_TRUE(text.InitWindow() && name.InitWindow() && combo.InitWindow() && check.InitWindow());
    // Emitting activated stands in for a user choice; a programmatic change of the current index
    // would not set Changed.
    emit combo.Widget()->activated(0);
    check.Widget()->click();
    ASSERT_TRUE(combo.Changed && check.Changed);
    ASSERT_TRUE(text.IsBound());
  }
  // Past the scope the dialog and its children are gone.
  for (const CEditCtrlDataMgr* b : std::initializer_list<const CEditCtrlDataMgr*>{&text, &name, &combo, &check}) {
    EXPECT_EQ(b->BoundKind, 23);
    EXPECT_EQ(b->BoundRecords, nullptr);
    EXPECT_EQ(b->BoundCount, 1u);
  }
  EXPECT_EQ(text.Widget(), nullptr);
  EXPECT_EQ(text.Value, 0u);
  EXPECT_EQ(text.Min, 0u);
  EXPECT_EQ(text.Max, 0u);
  EXPECT_FALSE(text.EmptyMeansNone);
  EXPECT_EQ(text.EditMode, 0);
  EXPECT_TRUE(name.Text.isEmpty());
  EXPECT_EQ(name.MaxBytes, 0u);
  EXPECT_FALSE(combo.Changed);
  EXPECT_EQ(combo.Value, 0);
  EXPECT_FALSE(combo.HasNoneEntry);
  EXPECT_EQ(combo.Table, nullptr);
  EXPECT_FALSE(check.Changed);
  EXPECT_EQ(check.Value, 0);
}

TEST(BoundLifecycle, ReattachingKeepsTheMembersAndDropsTheOldWidget) {
  // A second Attach deletes the first widget but leaves the binding and Value, so InitWindow on
  // the new widget shows 12.
  QWidget dialog;
  CGameEditTextBoxDef box;
  box.Bind(GeneralsKind, 3, nullptr, 1, 4);
  box.Max = 400;
  box.Value = 12;
  QPointer<QLineEdit> first = box.Attach(&dialog);
  QLineEdit* second = box.Attach(&dialog);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(box.Widget(), second);
  EXPECT_EQ(box.BoundKind, GeneralsKind);
  EXPECT_EQ(box.Value, 12u);
  ASSERT_TRUE(box.InitWindow());
  EXPECT_EQ(second->text(), QStringLiteral("12"));
}

// Destroying the control deletes the widget it created, leaving the dialog with no children.
TEST(BoundLifecycle, DestroyingTheControlDeletesItsWidget) {
  QWidget dialog;
  QPointer<QLineEdit> edit;
  {
    CGameEditTextBoxDef box;
    edit = box.Attach(&dialog);
  }
  EXPECT_TRUE(edit.isNull());
  EXPECT_TRUE(dialog.children().isEmpty());
}

// ---- game-text box -----------------------------------------------------------

TEST(BoundStrBox, TooltipAndLimit) {
  // The widget's length limit is MaxBytes counted in characters, while the tooltip states the same
  // number in bytes.
  QWidget parent;
  CGameEditStrBoxDef box;
  box.MaxBytes = 8;
  box.Text = QStringLiteral("大刀");
  box.Attach(&parent);
  ASSERT_TRUE(box.InitWindow());
  EXPECT_EQ(box.TipText, QStringLiteral("最长字符数:8个字节"));
  EXPECT_EQ(box.Widget()->toolTip(), box.TipText);
  EXPECT_EQ(box.Widget()->maxLength(), 8);
  EXPECT_EQ(box.Widget()->text(), QStringLiteral("大刀"));
  EXPECT_FALSE(box.IsModified());

  CGameEditStrBoxDef unlimited;  // MaxBytes 0 does not empty the box
  unlimited.Text = QStringLiteral("ab");
  unlimited.Attach(&parent);
  ASSERT_TRUE(unlimited.InitWindow());
  // A MaxBytes of 0 is still written into the tooltip as 0.
  EXPECT_EQ(unlimited.TipText, QStringLiteral("最长字符数:0个字节"));
  EXPECT_EQ(unlimited.Widget()->text(), QStringLiteral("ab"));
}

class BoundStrBoxWrite : public BoundFixture {
 protected:
  // The converter is a process-wide instance, so its table directory, given by a build-time macro,
  // applies to every later test too.
  void SetUp() override {
    BoundFixture::SetUp();
    CodePageConverter::Instance().SetTableDirectory(DRENNIK_BIN_DIR);
    mgr.TextCharset = 1;  // Traditional Chinese edition: names stored in Big5
  }

  void Open(CGameEditStrBoxDef& box, const std::uint32_t* list, std::uint32_t count) {
    // Field 1 of the bodyguards kind is the name, the same field ShownName formats.
    box.Bind(BodyguardsKind, static_cast<int>(list[0]), count == 1 ? nullptr : list, count, 1);
    box.MaxBytes = 8;
    box.Attach(&parent);
    ASSERT_TRUE(box.InitWindow());
  }

  static std::vector<std::uint8_t> NameBytes(unsigned k) {
    const std::uint8_t* p = SaveImage() + kBodyguardNameAt + 36 * k;
    // Nine bytes: the name plus the byte after it, so a write that overruns eight bytes shows up.
    return {p, p + 9};
  }
  QString ShownName(std::uint32_t k) {
    const char16_t* text = nullptr;
    FormatField(text, mgr, BodyguardsKind, k, 1);
    // A null text from FormatField reads as an empty string.
    return text ? QString::fromUtf16(text) : QString();
  }
};

TEST_F(BoundStrBoxWrite, NameGoesThroughBig5) {
  // Each of the two characters takes two bytes in the save image and the rest stays zero; reading
  // the name back gives the same characters.
  const std::uint32_t one[] = {0};
  CGameEditStrBoxDef box;
  Open(box, one, 1);
  Type(box.Widget(), QStringLiteral("大刀"));
  EXPECT_EQ(box.WriteBack(mgr), 1);
  EXPECT_EQ(NameBytes(0), (std::vector<std::uint8_t>{0xA4, 0x6A, 0xA4, 0x4D, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ShownName(0), QStringLiteral("大刀"));
  EXPECT_FALSE(box.IsModified());
  // A successful write clears the modified mark, so an immediate second WriteBack finds nothing to
  // store.
  EXPECT_EQ(box.WriteBack(mgr), 0);  // the mark was cleared
}

TEST_F(BoundStrBoxWrite, SeveralBodyguardsGetTheName) {
  // Eight narrow characters fill exactly MaxBytes 8, and both listed bodyguards get them while
  // bodyguard 0 stays zero.
  const std::uint32_t list[] = {2, 5};
  CGameEditStrBoxDef box;
  Open(box, list, 2);
  Type(box.Widget(), QStringLiteral("ABCDEFGH"));
  EXPECT_EQ(box.WriteBack(mgr), 1);
  EXPECT_EQ(ShownName(2), QStringLiteral("ABCDEFGH"));
  EXPECT_EQ(ShownName(5), QStringLiteral("ABCDEFGH"));
  EXPECT_EQ(NameBytes(0), std::vector<std::uint8_t>(9, 0));
}

TEST_F(BoundStrBoxWrite, NothingStoredWhenTooLongUnchangedOrUnbound) {
  const std::uint32_t one[] = {1};
  {
    // The widget limits characters, not bytes: five wide characters pass its limit of 8 but take
    // 10 bytes, so nothing is stored and the mark is cleared.
    SCOPED_TRACE("five wide characters are ten bytes");
    CGameEditStrBoxDef box;
    Open(box, one, 1);
    Type(box.Widget(), QStringLiteral("大刀大刀大"));
    ASSERT_EQ(box.Widget()->text().size(), 5);  // the box itself lets it through
    EXPECT_EQ(box.WriteBack(mgr), 0);
    EXPECT_FALSE(box.IsModified());
  }
  {
    SCOPED_TRACE("nine narrow characters");
    CGameEditStrBoxDef box;
    Open(box, one, 1);
    // The limit is lifted so nine one-byte characters reach WriteBack, which refuses 9 bytes
    // against MaxBytes 8.
    box.Widget()->setMaxLength(32767);
    Type(box.Widget(), QStringLiteral("ABCDEFGHI"));
    EXPECT_EQ(box.WriteBack(mgr), 0);
  }
  {
    SCOPED_TRACE("not changed by the user");
    CGameEditStrBoxDef box;
    Open(box, one, 1);
    // setText alone leaves the box unmodified, so nothing is written.
    box.Widget()->setText(QStringLiteral("AB"));
    EXPECT_EQ(box.WriteBack(mgr), 0);
  }
  {
    SCOPED_TRACE("unbound");
    CGameEditStrBoxDef box;
    Open(box, one, 1);
    // An unbound box writes nothing but keeps its modified mark.
    box.BoundKind = kUnboundKind;
    Type(box.Widget(), QStringLiteral("AB"));
    EXPECT_EQ(box.WriteBack(mgr), 0);
    EXPECT_TRUE(box.IsModified());
  }
  // None of the four cases reached bodyguard 1's name.
  EXPECT_EQ(NameBytes(1), std::vector<std::uint8_t>(9, 0));
}

// ---- drop-down list ---------------------------------------------------------

// Codes that differ from the indexes, and a hole the list must skip.
class SparseTable final : public StrArrayInfoBase {
 public:
  // 4 is the count GetLabelText checks indexes against.
  SparseTable() : StrArrayInfoBase(4, 2) {}
  // Returns the text of an index and reports its code as index + 10; index 1 has no text, so codes
  // are 10, 12 and 13 and the hole gives no item.
  const char16_t* GetLabelText(std::uint32_t index, std::uint32_t* outIndex) const override {
    static const char16_t* const texts[] = {u"甲", nullptr, u"丙", u"丁"};
    if (index >= count || !texts[index]) return nullptr;
    if (outIndex) *outIndex = index + 10;
    return texts[index];
  }
};

struct ComboCase {
  const char* name;
  bool hasNone;
  int value;
  // Expected item texts and item data, in list order.
  std::vector<const char*> texts;
  std::vector<int> values;
  // Expected current index, -1 when nothing is selected.
  int selected;
};

TEST(BoundComboBox, FillAndSelect) {
  // Value is matched against item data, not position: code 12 is item 1, and 11 falls in the hole
  // and selects nothing. The none entry is appended last with data -1, and -1 selects it only when
  // it exists.
  const std::vector<ComboCase> cases = {
      {"value found", false, 12, {"甲", "丙", "丁"}, {10, 12, 13}, 1},
      {"value not found", false, 11, {"甲", "丙", "丁"}, {10, 12, 13}, -1},
      {"none entry last", true, 13, {"甲", "丙", "丁", "无"}, {10, 12, 13, -1}, 2},
      {"-1 selects none", true, -1, {"甲", "丙", "丁", "无"}, {10, 12, 13, -1}, 3},
      {"-1 without none entry", false, -1, {"甲", "丙", "丁"}, {10, 12, 13}, -1},
  };
  SparseTable table;
  QWidget parent;
  for (const ComboCase& c : cases) {
    SCOPED_TRACE(c.name);
    CGameEditComboBoxDef combo;
    combo.Table = &table;
    combo.HasNoneEntry = c.hasNone;
    combo.Value = c.value;
    QComboBox* w = combo.Attach(&parent);
    ASSERT_TRUE(combo.InitWindow());
    ASSERT_EQ(w->count(), static_cast<int>(c.texts.size()));
    for (int i = 0; i < w->count(); ++i) {
      EXPECT_EQ(w->itemText(i), QString::fromUtf8(c.texts[static_cast<std::size_t>(i)]));
      EXPECT_EQ(w->itemData(i).toInt(), c.values[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(w->currentIndex(), c.selected);
    int value = 0;
    // SelectedValue reports failure exactly when no item is current.
    EXPECT_EQ(combo.SelectedValue(value), c.selected >= 0);
    if (c.selected >= 0) {
      EXPECT_EQ(value, c.values[static_cast<std::size_t>(c.selected)]);
    } else {
      EXPECT_TRUE(w->currentText().isEmpty());
    }
    // Filling and selecting from code leaves Changed false.
    EXPECT_FALSE(combo.Changed);
  }
}

TEST(BoundComboBox, GeneralsTableWithNoneEntry) {
  CGameDataMgr mgr;
  QWidget parent;
  CGameEditComboBoxDef combo;
  // A fresh manager's generals table gives 48 items whose codes equal their indexes, and the none
  // entry makes 49.
  combo.Table = GetLabelTable(mgr, kLabelGenerals);
  ASSERT_NE(combo.Table, nullptr);
  combo.HasNoneEntry = true;
  // 0xFF matches no item, so nothing is selected.
  combo.Value = 0xFF;  // not a code of the table
  QComboBox* w = combo.Attach(&parent);
  ASSERT_TRUE(combo.InitWindow());
  ASSERT_EQ(w->count(), 49);
  EXPECT_EQ(w->itemText(48), QStringLiteral("无"));
  EXPECT_EQ(w->itemData(48).toInt(), -1);
  EXPECT_EQ(w->itemData(47).toInt(), 47);
  EXPECT_EQ(w->currentIndex(), -1);
}

TEST(BoundComboBox, WithoutTable) {
  QWidget parent;
  CGameEditComboBoxDef combo;
  // With no table, only the none entry exists; without the none entry the list stays empty.
  combo.HasNoneEntry = true;
  combo.Value = -1;
  combo.Attach(&parent);
  ASSERT_TRUE(combo.InitWindow());
  EXPECT_EQ(combo.Widget()->count(), 1);
  EXPECT_EQ(combo.Widget()->currentIndex(), 0);
  CGameEditComboBoxDef empty;
  empty.Attach(&parent);
  ASSERT_TRUE(empty.InitWindow());
  EXPECT_EQ(empty.Widget()->count(), 0);
}

TEST(BoundComboBox, ChangedOnlyByTheUser) {
  SparseTable table;
  QWidget parent;
  CGameEditComboBoxDef combo;
  combo.Table = &table;
  combo.Value = 10;
  QComboBox* w = combo.Attach(&parent);
  ASSERT_TRUE(combo.InitWindow());
  // Setting the index from code leaves Changed false.
  w->setCurrentIndex(2);  // programmatic
  EXPECT_FALSE(combo.Changed);
  w->setCurrentIndex(0);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  // A key press goes through the widget's own handling, which counts as the user's choice: from
  // item 0 it moves to item 1, whose code is 12 because the hole is skipped.
  QCoreApplication::sendEvent(w, &down);  // the user steps to the next entry
  EXPECT_TRUE(combo.Changed);
  int value = 0;
  ASSERT_TRUE(combo.SelectedValue(value));
  EXPECT_EQ(value, 12);
  // Each InitWindow clears Changed.
  ASSERT_TRUE(combo.InitWindow());  // a new opening starts unchanged
  EXPECT_FALSE(combo.Changed);
}

// ---- check box ------------------------------------------------------------------

TEST(BoundCheckBox, StateFromValue) {
  // Only a Value of 1 is checked; 0, 2, -1 and 255 are all unchecked.
  const std::vector<std::pair<int, bool>> cases = {{0, false}, {1, true}, {2, false}, {-1, false}, {255, false}};
  QWidget parent;
  for (const auto& [value, checked] : cases) {
    SCOPED_TRACE(value);
    CGameEditCheckBoxDef check;
    check.Value = value;
    check.Attach(&parent);
    ASSERT_TRUE(check.InitWindow());
    EXPECT_EQ(check.Widget()->isChecked(), checked);
    EXPECT_EQ(check.CheckState(), checked ? 1 : 0);
    // The box is two-state, so CheckState reports only 1 or 0 while a widget exists.
    EXPECT_FALSE(check.Widget()->isTristate());
    EXPECT_FALSE(check.Changed);
  }
}

TEST(BoundCheckBox, ChangedOnlyByAClick) {
  QWidget parent;
  CGameEditCheckBoxDef check;
  // Value 2 opens unchecked.
  check.Value = 2;
  check.Attach(&parent);
  ASSERT_TRUE(check.InitWindow());
  // Checking from code does not count as a user change.
  check.Widget()->setChecked(true);
  EXPECT_FALSE(check.Changed);
  // The click toggles the box from checked to unchecked, so CheckState reads 0 and Changed is set.
  check.Widget()->click();
  EXPECT_TRUE(check.Changed);
  EXPECT_EQ(check.CheckState(), 0);
  CGameEditCheckBoxDef none;
  // A control with no widget reports -1.
  EXPECT_EQ(none.CheckState(), -1);
}

// ---- coloured label ----------------------------------------------------------------

TEST(BoundColorStatic, TextColourOnTransparentBackground) {
  QWidget parent;
  CColorStatic label;
  // A colour set before Attach is kept and applied to the widget when it is created.
  label.SetTextColour(QColor(200, 10, 20));  // before the widget exists
  QLabel* w = label.Attach(&parent);
  EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(200, 10, 20));
  // The background is not filled, so the parent shows through behind the text.
  EXPECT_FALSE(w->autoFillBackground());
  // Later calls change the live widget's palette directly.
  label.SetTextColour(QColor(0, 0, 255));
  EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

// ---- buttons and actions -----------------------------------------------------------

class CountingOp final : public ButtonOp {
 public:
  // Runs and destructions are counted through references, so the test still sees them after the
  // button has deleted the action.
  CountingOp(int& runs, int& deaths) : runs_(runs), deaths_(deaths) {}
  ~CountingOp() override { ++deaths_; }
  void Execute() override { ++runs_; }

 private:
  int& runs_;
  int& deaths_;
};

TEST(BoundButton, ClickRunsTheActionAndReplacingDestroysTheOld) {
  int runs1 = 0, deaths1 = 0, runs2 = 0, deaths2 = 0;
  QWidget parent;
  {
    CGameEditButtonBase button;
    QPushButton* w = button.Attach(&parent);
    // Clicking with no action set does nothing and does not fail.
    w->click();  // no action: nothing happens
    button.SetAction(std::make_unique<CountingOp>(runs1, deaths1));
    w->click();
    EXPECT_EQ(runs1, 1);
    // Replacing the action destroys the previous one at once.
    button.SetAction(std::make_unique<CountingOp>(runs2, deaths2));
    EXPECT_EQ(deaths1, 1);
    // The action outlives the widget: a new opening gets a new widget.
    QPushButton* again = button.Attach(&parent);
    again->click();
    EXPECT_EQ(runs1, 1);
    EXPECT_EQ(runs2, 1);
    EXPECT_EQ(deaths2, 0);
  }
  // The button deletes its action when it is destroyed.
  EXPECT_EQ(deaths2, 1);
}

TEST_F(BoundFixture, BoundPropMaxFillsFourBoxes) {
  // Five boxes, but the action is given only the first; it fills that box and the three
  // consecutive array elements after it, while the fifth keeps its 17.
  std::array<CGameEditTextBoxDef, 5> boxes;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    boxes[i].Bind(GeneralsKind, 0, nullptr, 1, static_cast<int>(kLifeField));
    // Box 0 has Max 400 and the others 200, so each box shows its own Max.
    boxes[i].Max = i == 0 ? 400 : 200;
    boxes[i].Value = 17;
    boxes[i].Attach(&parent);
    ASSERT_TRUE(boxes[i].InitWindow());
  }
  CGameEditButtonBase button;
  button.SetAction(std::make_unique<ButtonOp_TextBox_PropMax>(&boxes[0]));
  button.Attach(&parent)->click();
  const char* expected[] = {"400", "200", "200", "200"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(boxes[i].Widget()->text(), QString::fromUtf8(expected[i])) << i;
    // The values were shown through ShowValue, which marks each box modified, so WriteBack stores
    // box 0's 400.
    EXPECT_TRUE(boxes[i].IsModified()) << i;
  }
  EXPECT_EQ(boxes[4].Widget()->text(), QStringLiteral("17"));
  EXPECT_FALSE(boxes[4].IsModified());
  EXPECT_EQ(boxes[0].WriteBack(mgr), 1);
  EXPECT_EQ(Life(0), 400u);
}

// Records each write result passed to EndWithoutWriting, so a test sees how often and with what
// result the dialog was ended.
class RecordingHost final : public EditDialogHost {
 public:
  void EndWithoutWriting(int writeResult) override { results.push_back(writeResult); }
  std::vector<int> results;
};

struct RankingCase {
  std::uint32_t mode;
  // Expected general number for each of the ten places.
  std::array<std::uint8_t, 10> generals;
  // Expected 32-bit value for each of the ten places, stored little-endian.
  std::array<std::uint32_t, 10> values;
};

TEST_F(BoundFixture, BoundChallengeInitWritesDefaultsAndEndsTheDialog) {
  // For ranking m, ten general bytes start at 7568 + 10 m and ten 32-bit values at 7628 + 40 m;
  // mode 0 and mode 5 are checked.
  const std::vector<RankingCase> cases = {
      {0, {25, 47, 12, 44, 37, 0, 1, 2, 3, 4},
       {12600, 13200, 13800, 14400, 15000, 15600, 16200, 16800, 17400, 18000}},
      {5, {47, 36, 23, 25, 12, 31, 32, 33, 34, 35},
       {10800, 10200, 9600, 9000, 8400, 7800, 7200, 6600, 6000, 5400}},
  };
  for (const RankingCase& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each case starts from a zeroed image, so the byte count below sees only this case's writes.
    SetUp();
    RecordingHost host;
    CGameEditButtonBase button;
    button.SetAction(std::make_unique<ButtonOp_ChallengeHighScore_Init>(&host, &mgr, c.mode));
    button.Attach(&parent)->click();
    for (std::size_t p = 0; p < 10; ++p) {
      EXPECT_EQ(SaveImage()[7568 + 10 * c.mode + p], c.generals[p]) << "place " << p;
      EXPECT_EQ(U32At(7628 + 40 * c.mode + 4 * p), c.values[p]) << "place " << p;
    }
    // Nothing outside the mode's ranking is touched.
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < kSaveImageSize; ++i) nonZero += SaveImage()[i] != 0;
    std::size_t expected = 0;
    // General 0 is a zero byte and adds nothing to the count, as in place 5 of mode 0.
    for (std::uint8_t g : c.generals) expected += g != 0;
    // Only the low two bytes are counted because every expected value is below 65536; e.g. 12600 =
    // 0x3138 has two non-zero bytes and adds 2.
    for (std::uint32_t v : c.values) expected += ((v & 0xFF) != 0) + ((v >> 8 & 0xFF) != 0);
    EXPECT_EQ(nonZero, expected);
    // The dialog is ended exactly once with result 1.
    EXPECT_EQ(host.results, std::vector<int>{1});
  }
}

TEST_F(BoundFixture, BoundChallengeInitOfAnUnknownModeOnlyEndsTheDialog) {
  RecordingHost host;
  // Mode 6 leaves every byte of the image zero but still ends the dialog with result 1.
  ButtonOp_ChallengeHighScore_Init op(&host, &mgr, 6);
  op.Execute();
  EXPECT_EQ(std::count(SaveImage(), SaveImage() + kSaveImageSize, 0), static_cast<std::ptrdiff_t>(kSaveImageSize));
  EXPECT_EQ(host.results, std::vector<int>{1});
}

}  // namespace
}  // namespace drennik
