// The run-time dialog layout (CAlignDlg) and the check-list dialog built on
// it (CHeaderOrderDlg), exercised on real widgets on the offscreen platform:
// rectangles of the created controls, the cursor bookkeeping, the placing of
// OK and Cancel and the dialog's client size, and the check list's round
// trip of the caller's flags through a modal run.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QValidator>

#include "dialogs/AlignDlg.h"
#include "dialogs/HeaderOrderDlg.h"

// Readable failure messages for the Qt value types compared below.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// gtest calls these PrintTo overloads when an EXPECT_EQ on these Qt types fails. A QRect prints as
// its position followed by its width and height, rather than as the object's raw bytes.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
// QSize prints as width x height for the client-size checks.
void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << " x " << s.height(); }

namespace drennik {
namespace {

// ---- one control at the start of a row ------------------------------------

struct ControlCase {
  const char* name;
  // The pixel width of one character unit, set with SetCharWidth before ResetLayout.
  int charWidth;
  // Creates the widget without a parent and hands it to the matching Add call. It returns the
  // widget so the loop can check its parent, visibility and geometry.
  std::function<QWidget*(CAlignDlg&)> add;
  QRect rect;   // where the control lands
  int cursorX;  // CursorX afterwards
  int rowMax;   // height counted for the row
};

// In the expected rectangles a wide character counts as two units and a narrow one as one. A label
// is (units + 1) × CharWidth: 体力 gives (4 + 1) × 6 = 30 and HP gives 18. A button or check box is
// (units + 3) × CharWidth: 属性MAX gives (7 + 3) × 6 = 60. A number box is (digits of its maximum +
// 2) × CharWidth, so 400 gives 30 and 0 counts as one digit. A text box of width 10 is 72 wide and
// 12 × lines + 8 high.
TEST(AlignDlgControls, SizesFollowTextLengthAndCharWidth) {
  const std::vector<ControlCase> cases = {
      {"label of two wide characters", 6,
       [](CAlignDlg& d) { auto* w = new QLabel; d.AddLabel(QStringLiteral("体力"), w); return w; },
       QRect(6, 9, 30, 20), 36, 20},
      {"label with CharWidth 9", 9,
       [](CAlignDlg& d) { auto* w = new QLabel; d.AddLabel(QStringLiteral("体力"), w); return w; },
       QRect(6, 9, 42, 20), 48, 20},
      {"label of narrow characters", 6,
       [](CAlignDlg& d) { auto* w = new QLabel; d.AddLabel(QStringLiteral("HP"), w); return w; },
       QRect(6, 9, 18, 20), 24, 20},
      {"push button, mixed text", 6,
       [](CAlignDlg& d) { auto* w = new QPushButton; d.AddPushButton(QStringLiteral("属性MAX"), w); return w; },
       QRect(6, 6, 60, 20), 72, 20},
      {"check box, mixed text", 6,
       [](CAlignDlg& d) { auto* w = new QCheckBox; d.AddCheckBox(QStringLiteral("属性MAX"), w); return w; },
       QRect(6, 6, 60, 20), 72, 20},
      {"number box up to 400", 6,
       [](CAlignDlg& d) { auto* w = new QLineEdit; d.AddNumberBox(400, w); return w; },
       QRect(6, 6, 30, 20), 42, 20},
      {"number box up to 999999999", 6,
       [](CAlignDlg& d) { auto* w = new QLineEdit; d.AddNumberBox(999999999, w); return w; },
       QRect(6, 6, 66, 20), 78, 20},
      {"number box up to 0 has one digit", 6,
       [](CAlignDlg& d) { auto* w = new QLineEdit; d.AddNumberBox(0, w); return w; },
       QRect(6, 6, 18, 20), 30, 20},
      {"number box up to 4294967295 has ten digits", 6,
       [](CAlignDlg& d) { auto* w = new QLineEdit; d.AddNumberBox(4294967295u, w); return w; },
       QRect(6, 6, 72, 20), 84, 20},
      {"drop-down list over texts 8 wide", 6,
       [](CAlignDlg& d) { auto* w = new QComboBox; d.AddComboBox(8, w); return w; },
       QRect(6, 6, 75, 20), 87, 20},
      {"drop-down list without a width", 6,
       [](CAlignDlg& d) { auto* w = new QComboBox; d.AddComboBox(0, w); return w; },
       QRect(6, 6, 80, 20), 92, 20},
      {"one-line text box", 6,
       [](CAlignDlg& d) { auto* w = new QLineEdit; d.AddTextEdit(1, w, 10); return w; },
       QRect(6, 6, 72, 20), 84, 20},
      {"three-line text box", 6,
       [](CAlignDlg& d) { auto* w = new QPlainTextEdit; d.AddTextEdit(3, w, 10); return w; },
       QRect(6, 6, 72, 44), 84, 44},
      {"text box of no lines is shorter than a row", 6,
       [](CAlignDlg& d) { auto* w = new QPlainTextEdit; d.AddTextEdit(0, w, 10); return w; },
       QRect(6, 6, 72, 8), 84, 8},
      {"text box of negative height counts a row", 6,
       [](CAlignDlg& d) { auto* w = new QPlainTextEdit; d.AddTextEdit(-1, w, 10); return w; },
       QRect(6, 6, 72, 0), 84, 20},
  };
  // Each case builds a fresh dialog, so cursor and extent values from an earlier case cannot leak
  // into the expected numbers.
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    CAlignDlg dlg(101);
    dlg.SetCharWidth(c.charWidth);
    // ResetLayout puts the cursor at (6, 6), and the expected LastX and CursorY of 6 depend on
    // that.
    dlg.ResetLayout();
    QWidget* w = c.add(dlg);
    // The Add call, not the lambda, reparents the widget to the dialog and shows it. As its Qt
    // parent, the dialog then deletes the widget when the iteration ends.
    EXPECT_EQ(w->parentWidget(), &dlg);
    EXPECT_TRUE(w->isVisibleTo(&dlg));
    EXPECT_EQ(w->geometry(), c.rect);
    const AlignLayoutState& s = dlg.Layout();
    EXPECT_EQ(s.LastX, 6);
    EXPECT_EQ(s.LastWidth, c.rect.width());
    // After every kind except a label, CursorX is the right edge plus a 6-pixel gap: 6 + 60 + 6 =
    // 72 for the button. A label leaves the cursor at its right edge: 6 + 30 = 36.
    EXPECT_EQ(s.CursorX, c.cursorX);
    EXPECT_EQ(s.CursorY, 6);
    EXPECT_EQ(s.RowMax, c.rowMax);
    EXPECT_EQ(s.RightExtent, 180);  // nothing here reaches past it
    EXPECT_EQ(s.BottomExtent, 20);  // only NewRow moves it
  }
}

// Traces one row. The label spans 6..36 and the number box follows at once, spanning 36..66. A
// 6-pixel gap puts the combo at 72..147, another puts the button at 153..213, and the cursor ends
// at 219, which also becomes RightExtent.
TEST(AlignDlgControls, ControlAfterLabelStartsAtItsRightEdgeOthersLeaveAGap) {
  CAlignDlg dlg(101);
  dlg.ResetLayout();
  auto* label = new QLabel;
  auto* number = new QLineEdit;
  auto* combo = new QComboBox;
  auto* button = new QPushButton;
  dlg.AddLabel(QStringLiteral("体力"), label);
  dlg.AddNumberBox(400, number);
  dlg.AddComboBox(8, combo);
  dlg.AddPushButton(QStringLiteral("属性MAX"), button);
  EXPECT_EQ(label->geometry(), QRect(6, 9, 30, 20));  // 3 pixels below the row top
  EXPECT_EQ(number->geometry(), QRect(36, 6, 30, 20));
  EXPECT_EQ(combo->geometry(), QRect(72, 6, 75, 20));
  EXPECT_EQ(button->geometry(), QRect(153, 6, 60, 20));
  const AlignLayoutState& s = dlg.Layout();
  EXPECT_EQ(s.LastX, 153);
  EXPECT_EQ(s.CursorX, 219);
  EXPECT_EQ(s.RightExtent, 219);
  dlg.NewRow();
  // The client width is RightExtent + 6 = 225. The height of 61 is the ended row's top (6 + 20 + 3
  // = 29), plus 3, plus the 23-pixel buttons, plus a 6-pixel margin.
  dlg.PlaceOkCancel();
  EXPECT_EQ(dlg.size(), QSize(225, 61));
}

// A null widget skips only the widget itself, and the arithmetic still runs. The number box
// therefore starts at the label's edge, 36, and leaves the cursor at 36 + 30 + 6 = 72.
TEST(AlignDlgControls, MissingControlStillAdvancesTheCursor) {
  CAlignDlg dlg(101);
  dlg.ResetLayout();
  dlg.AddLabel(QStringLiteral("体力"), nullptr);
  dlg.AddNumberBox(400, nullptr);
  EXPECT_EQ(dlg.Layout().LastX, 36);
  EXPECT_EQ(dlg.Layout().CursorX, 72);
}

TEST(AlignDlgControls, ControlsBehaveAsTheirKind) {
  CAlignDlg dlg(101);
  dlg.ResetLayout();
  auto* label = new QLabel;
  // The preset "old" texts show that AddNumberBox and AddTextEdit clear whatever the widget
  // already held.
  auto* number = new QLineEdit(QStringLiteral("old"));
  auto* text = new QPlainTextEdit(QStringLiteral("old"));
  dlg.AddLabel(QStringLiteral("<b>x</b>"), label);
  dlg.AddNumberBox(400, number);
  dlg.AddTextEdit(3, text, 10);

  // A label shows its text as it is, on one line, from the top left.
  EXPECT_EQ(label->text(), QStringLiteral("<b>x</b>"));
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_FALSE(label->wordWrap());
  EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignTop);

  // Boxes start empty; a number box is right-aligned and takes digits only.
  EXPECT_TRUE(number->text().isEmpty());
  EXPECT_TRUE(text->toPlainText().isEmpty());
  EXPECT_TRUE(number->alignment() & Qt::AlignRight);
  // insert is filtered by the validator on the box, so "a" and "-" are refused and only the digits
  // remain. A minus sign cannot be typed.
  number->insert(QStringLiteral("12"));
  number->insert(QStringLiteral("a"));
  number->insert(QStringLiteral("-"));
  number->insert(QStringLiteral("3"));
  EXPECT_EQ(number->text(), QStringLiteral("123"));
  // tabChangesFocus makes Tab move to the next control instead of typing a tab into the multi-line
  // box.
  EXPECT_TRUE(text->tabChangesFocus());
}

// ---- rows, OK and Cancel, the dialog's size ---------------------------------

struct PlaceCase {
  const char* name;
  std::function<void(CAlignDlg&)> build;  // between ResetLayout and PlaceOkCancel
  // The expected fixed client size. The loop checks that it equals both the minimum and the
  // maximum size.
  QSize client;
  QRect ok;
  QRect cancel;
};

// The buttons are 75 × 23 with 15 pixels between them, and OK's left edge is (client width − 165)
// / 2 in integer division. Width 186 gives 10 and 100, and width 198 gives 16.5, truncated to 16.
// OK's top is BottomExtent + 3, and the client height is that top + 23 + 6, so an empty layout
// (BottomExtent 20) gives 23 and 52.
TEST(AlignDlgPlaceOkCancel, ButtonsCentredUnderTheLastEndedRow) {
  const auto button = [](CAlignDlg& d) { d.AddPushButton(QStringLiteral("属性MAX"), new QPushButton); };
  const std::vector<PlaceCase> cases = {
      {"no controls", [](CAlignDlg&) {}, QSize(186, 52), QRect(10, 23, 75, 23), QRect(100, 23, 75, 23)},
      {"two ended rows",
       [&](CAlignDlg& d) {
         button(d);
         // Each NewRow moves the row top by the row's tallest control plus 3, so 6 becomes 29 and
         // then 52. OK then sits at 55 and the client is 84 high.
         d.NewRow();
         button(d);
         d.NewRow();
       },
       QSize(186, 84), QRect(10, 55, 75, 23), QRect(100, 55, 75, 23)},
      {"a row not ended does not count (the buttons overlap it)", [&](CAlignDlg& d) { button(d); },
       QSize(186, 52), QRect(10, 23, 75, 23), QRect(100, 23, 75, 23)},
      {"a second NewRow adds only the row gap",
       [&](CAlignDlg& d) {
         button(d);
         d.NewRow();
         // A NewRow on a row with nothing in it adds only the 3-pixel gap, taking 29 to 32.
         d.NewRow();
       },
       QSize(186, 64), QRect(10, 35, 75, 23), QRect(100, 35, 75, 23)},
      {"a three-line text box makes its row 44 high",
       [](CAlignDlg& d) {
         d.AddTextEdit(3, new QPlainTextEdit, 10);
         // 6 + 44 + 3 = 53, so OK sits at 56 and the client is 85 high.
         d.NewRow();
       },
       QSize(186, 85), QRect(10, 56, 75, 23), QRect(100, 56, 75, 23)},
      {"a wide row widens the dialog; odd centring truncates",
       [](CAlignDlg& d) {
         d.AddLabel(QString(30, QLatin1Char('A')), new QLabel);  // 186 wide, ends at 192
         d.NewRow();
       },
       QSize(198, 61), QRect(16, 32, 75, 23), QRect(106, 32, 75, 23)},
      {"a long caption widens both buttons; the offset truncates towards zero",
       [](CAlignDlg& d) { d.CancelButton()->setText(QStringLiteral("一二三四五六七八九十")); },
       QSize(186, 52), QRect(-52, 23, 138, 23), QRect(101, 23, 138, 23)},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    CAlignDlg dlg(101);
    dlg.ResetLayout();
    c.build(dlg);
    dlg.PlaceOkCancel();
    EXPECT_EQ(dlg.size(), c.client);
    // Equal minimum and maximum sizes keep the dialog at its laid-out size.
    EXPECT_EQ(dlg.minimumSize(), c.client);
    EXPECT_EQ(dlg.maximumSize(), c.client);
    EXPECT_EQ(dlg.OkButton()->geometry(), c.ok);
    EXPECT_EQ(dlg.CancelButton()->geometry(), c.cancel);
  }
}

// RowMax follows the tallest control in the row, so the text box's 44, not the button's 20, sets
// the next row's top. After NewRow, BottomExtent equals the new RowTop.
TEST(AlignDlgPlaceOkCancel, RowsStackByTheirTallestControlPlusTheGap) {
  CAlignDlg dlg(101);
  dlg.ResetLayout();
  auto* first = new QPushButton;
  auto* second = new QPushButton;
  auto* afterTall = new QPushButton;
  dlg.AddPushButton(QStringLiteral("A"), first);
  dlg.NewRow();
  dlg.AddPushButton(QStringLiteral("B"), second);
  // The width of 4 does not matter here. Only the 44-pixel height of a three-line box affects the
  // next row.
  dlg.AddTextEdit(3, new QPlainTextEdit, 4);
  dlg.NewRow();
  dlg.AddPushButton(QStringLiteral("C"), afterTall);
  EXPECT_EQ(first->y(), 6);
  EXPECT_EQ(second->y(), 29);          // 6 + 20 + 3
  EXPECT_EQ(afterTall->y(), 29 + 47);  // 44 + 3, not 20 + 3
  // NewRow also returns the cursor to the left margin.
  EXPECT_EQ(afterTall->x(), 6);
  EXPECT_EQ(dlg.Layout().RowTop, 76);
  EXPECT_EQ(dlg.Layout().BottomExtent, 76);
}

// The 40-character label is (40 + 1) × 6 = 246 wide and ends at 252, pushing RightExtent past 180,
// and NewRow moves the row top. ResetLayout must restore every starting value, so the dialog then
// sizes as an empty one.
TEST(AlignDlgPlaceOkCancel, ResetLayoutStartsOver) {
  CAlignDlg dlg(101);
  dlg.ResetLayout();
  dlg.AddLabel(QString(40, QLatin1Char('A')), new QLabel);
  dlg.NewRow();
  dlg.ResetLayout();
  const AlignLayoutState& s = dlg.Layout();
  EXPECT_EQ(s.CursorX, 6);
  EXPECT_EQ(s.CursorY, 6);
  EXPECT_EQ(s.RightExtent, 180);
  EXPECT_EQ(s.BottomExtent, 20);
  EXPECT_EQ(s.RowMax, 0);
  dlg.PlaceOkCancel();
  EXPECT_EQ(dlg.size(), QSize(186, 52));
}

// ---- fonts, templates, buttons, opening ---------------------------------------

TEST(AlignDlgFont, FirstFontWinsAndReachesEveryControl) {
  QFont first(QStringLiteral("Noto Sans CJK SC"), 9);
  QFont second(QStringLiteral("DejaVu Sans"), 20);
  CAlignDlg dlg(101);
  EXPECT_FALSE(dlg.HasDialogFont());
  dlg.SetDialogFont(first);
  // The second call is ignored, and DialogFont still returns the first font.
  dlg.SetDialogFont(second);
  EXPECT_TRUE(dlg.HasDialogFont());
  EXPECT_EQ(dlg.DialogFont(), first);

  dlg.ResetLayout();
  auto* label = new QLabel;
  auto* combo = new QComboBox;
  auto* text = new QLineEdit;
  dlg.AddLabel(QStringLiteral("体力"), label);
  dlg.AddComboBox(8, combo);
  dlg.AddTextEdit(1, text, 8);
  dlg.NewRow();
  dlg.PlaceOkCancel();
  // The font must reach controls added after it was set, and also the OK and Cancel buttons placed
  // last.
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(combo), static_cast<QWidget*>(text),
                     static_cast<QWidget*>(dlg.OkButton()), static_cast<QWidget*>(dlg.CancelButton())})
    EXPECT_EQ(w->font(), first) << w->metaObject()->className();
}

TEST(AlignDlgFont, WithoutDialogFontControlsKeepTheInheritedFont) {
  CAlignDlg dlg(101);
  dlg.ResetLayout();
  auto* label = new QLabel;
  dlg.AddLabel(QStringLiteral("体力"), label);
  // WA_SetFont stays false when no font was set on the widget itself, so the label follows the
  // dialog's font through Qt's font inheritance.
  EXPECT_FALSE(label->testAttribute(Qt::WA_SetFont));
  EXPECT_EQ(label->font(), dlg.font());
}

TEST(AlignDlgFont, CharWidthOfFontIsTheWidthOfADigit) {
  QFont font(QStringLiteral("DejaVu Sans Mono"), 12);
  // The expected value comes from QFontMetrics, so the check holds for whichever font is actually
  // matched. The next line rules out a width of zero.
  EXPECT_EQ(CharWidthOfFont(font), QFontMetrics(font).horizontalAdvance(QLatin1Char('1')));
  EXPECT_GT(CharWidthOfFont(font), 0);
}

// Ids 101, 102 and 105 give fixed captions. Id 137 and the unknown 999 give an empty caption with
// the default button texts, and 138 uses English texts. OK is the default button in every case.
TEST(AlignDlgTemplates, CaptionAndButtonTextsByTemplateNumber) {
  struct Case {
    int id;
    QString caption, ok, cancel;
  };
  const std::vector<Case> cases = {
      {101, QStringLiteral("修改"), QStringLiteral("确定"), QStringLiteral("取消")},
      {102, QStringLiteral("查找"), QStringLiteral("确定"), QStringLiteral("取消")},
      {105, QStringLiteral("查找"), QStringLiteral("确定"), QStringLiteral("取消")},
      {137, QString(), QStringLiteral("确定"), QStringLiteral("取消")},
      {138, QStringLiteral("MsgEdit"), QStringLiteral("OK"), QStringLiteral("Cancel")},
      {999, QString(), QStringLiteral("确定"), QStringLiteral("取消")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CAlignDlg dlg(c.id);
    EXPECT_EQ(dlg.TemplateId(), c.id);
    EXPECT_EQ(dlg.windowTitle(), c.caption);
    EXPECT_EQ(dlg.OkButton()->text(), c.ok);
    EXPECT_EQ(dlg.CancelButton()->text(), c.cancel);
    EXPECT_TRUE(dlg.OkButton()->isDefault());
    EXPECT_FALSE(dlg.CancelButton()->isDefault());
  }
  // The four-argument constructor takes the caption and both button texts directly, even for an
  // unlisted id.
  CAlignDlg own(7, QStringLiteral("标题"), QStringLiteral("好"), QStringLiteral("不"));
  EXPECT_EQ(own.windowTitle(), QStringLiteral("标题"));
  EXPECT_EQ(own.OkButton()->text(), QStringLiteral("好"));
  EXPECT_EQ(own.CancelButton()->text(), QStringLiteral("不"));
}

// Counts its openings and ends each modal run with the given button.
class CountingDlg : public CAlignDlg {
 public:
  CountingDlg() : CAlignDlg(101) {}
  int inits = 0;

 protected:
  // Runs at each opening, in the order ResetLayout, Add, NewRow, PlaceOkCancel. That order yields
  // the 186 × 61 size checked below.
  void OnInitDialog() override {
    ++inits;
    ResetLayout();
    AddLabel(QStringLiteral("体力"), new QLabel);
    NewRow();
    PlaceOkCancel();
  }
};

// The zero-delay timer fires only after exec has started its event loop, so whileOpen sees the
// dialog open. If whileOpen leaves it open, done(-1) ends the run with a result that is neither
// Accepted nor Rejected.
int RunModal(QDialog& dlg, const std::function<void()>& whileOpen) {
  QTimer::singleShot(0, &dlg, [&] {
    whileOpen();
    if (dlg.isVisible()) dlg.done(-1);  // never leave a test hanging
  });
  return dlg.exec();
}

TEST(AlignDlgOpening, EveryOpeningLaysOutAgainAndButtonsEndTheRun) {
  CountingDlg dlg;
  QSize shownSize;
  EXPECT_EQ(RunModal(dlg, [&] {
              shownSize = dlg.size();
              dlg.OkButton()->click();
            }),
            QDialog::Accepted);
  EXPECT_EQ(dlg.inits, 1);
  // One ended row holding a 30-wide label stays inside the default 180 extent, so the width is
  // 186.
  EXPECT_EQ(shownSize, QSize(186, 61));
  EXPECT_EQ(RunModal(dlg, [&] { dlg.CancelButton()->click(); }), QDialog::Rejected);
  EXPECT_EQ(dlg.inits, 2);
  dlg.show();
  // Showing an already visible dialog does not lay it out again. Two shows add one opening, making
  // three in all.
  dlg.show();  // already open: no second layout
  EXPECT_EQ(dlg.inits, 3);
  dlg.hide();
}

// ---- the check-list dialog ----------------------------------------------------

std::vector<QString> ListTexts(const QListWidget* list) {
  std::vector<QString> texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text());
  return texts;
}

// Collects each item's check state in row order.
std::vector<Qt::CheckState> ListStates(const QListWidget* list) {
  std::vector<Qt::CheckState> states;
  for (int i = 0; i < list->count(); ++i) states.push_back(list->item(i)->checkState());
  return states;
}

// Sets the check state directly, with the same result as clicking the box but without mouse
// events.
void Toggle(QListWidget* list, int row) {
  QListWidgetItem* item = list->item(row);
  item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

TEST(HeaderOrderDlg, OpensWithTheItemsTheirStatesTheCaptionAndFocusOnTheList) {
  CHeaderOrderDlg dlg;
  // Four items but three texts: the last item is empty. Only 1 checks.
  std::array<std::uint8_t, 4> flags = {1, 0, 2, 1};
  // The item count follows the flag count, not the text count. The fourth item gets an empty text.
  dlg.Setup(QStringLiteral("列表框显示项目设置"), {QStringLiteral("姓名"), QString(), QStringLiteral("武力")},
            flags.data(), flags.size());
  std::vector<QString> texts;
  std::vector<Qt::CheckState> states;
  bool checkable = true;
  QString caption;
  QWidget* focus = nullptr;
  // The values are read while the dialog is open, because its list is built when it opens.
  RunModal(dlg, [&] {
    texts = ListTexts(dlg.List());
    states = ListStates(dlg.List());
    for (int i = 0; i < dlg.List()->count(); ++i)
      checkable = checkable && (dlg.List()->item(i)->flags() & Qt::ItemIsUserCheckable);
    caption = dlg.windowTitle();
    focus = dlg.focusWidget();
    dlg.CancelButton()->click();
  });
  EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("姓名"), QString(), QStringLiteral("武力"), QString()}));
  // Only a flag of exactly 1 shows as checked; a 2 shows as unchecked.
  EXPECT_EQ(states, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Checked}));
  EXPECT_TRUE(checkable);
  EXPECT_EQ(caption, QStringLiteral("列表框显示项目设置"));
  EXPECT_EQ(focus, dlg.List());
}

// OK writes 1 for a checked item and 0 for any other across the first count bytes. Toggling rows
// 0, 1 and 2 of {1, 0, 2, 1} gives {0, 1, 1, 1}. Cancel writes nothing.
TEST(HeaderOrderDlg, OkWritesEveryItemBackCancelTouchesNothing) {
  struct Case {
    const char* name;
    bool ok;
    std::array<std::uint8_t, 6> after;
  };
  // Six flags, four items: the two bytes beyond the items are never touched.
  const std::vector<Case> cases = {
      {"OK", true, {0, 1, 1, 1, 7, 7}},
      {"Cancel", false, {1, 0, 2, 1, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHeaderOrderDlg dlg;
    // The two 7s past the count would reveal any write beyond the items.
    std::array<std::uint8_t, 6> flags = {1, 0, 2, 1, 7, 7};
    dlg.Setup(QStringLiteral("MOV和ATK项目设置"),
              {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, flags.data(), 4);
    const int result = RunModal(dlg, [&] {
      Toggle(dlg.List(), 0);
      Toggle(dlg.List(), 1);
      Toggle(dlg.List(), 2);  // 2 showed unchecked; now checked
      (c.ok ? dlg.OkButton() : dlg.CancelButton())->click();
    });
    EXPECT_EQ(result, c.ok ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(flags, c.after);
  }
}

// With no texts, Setup still gives three empty items. An untouched OK rewrites 2 and 255 as 0,
// because they showed as unchecked.
TEST(HeaderOrderDlg, UnchangedOkNormalisesFlagsToZeroOrOne) {
  CHeaderOrderDlg dlg;
  std::array<std::uint8_t, 3> flags = {1, 2, 255};
  dlg.Setup(QStringLiteral("x"), {}, flags.data(), flags.size());
  RunModal(dlg, [&] { dlg.OkButton()->click(); });
  EXPECT_EQ(flags, (std::array<std::uint8_t, 3>{1, 0, 0}));
}

TEST(HeaderOrderDlg, ListIsBuiltAnewAtEveryOpening) {
  CHeaderOrderDlg dlg;
  std::array<std::uint8_t, 3> flags = {1, 1, 0};
  dlg.Setup(QStringLiteral("一"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, flags.data(), 3);
  // A cancelled opening's changes do not survive into the next one.
  RunModal(dlg, [&] {
    Toggle(dlg.List(), 0);
    dlg.CancelButton()->click();
  });
  std::vector<Qt::CheckState> reopened;
  RunModal(dlg, [&] {
    reopened = ListStates(dlg.List());
    dlg.CancelButton()->click();
  });
  EXPECT_EQ(reopened, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Unchecked}));

  std::array<std::uint8_t, 2> other = {0, 1};
  // A second Setup replaces the caption, the texts and the flag array. OK then writes only into
  // the new array, leaving the first caller's flags untouched.
  dlg.Setup(QStringLiteral("二"), {QStringLiteral("x"), QStringLiteral("y")}, other.data(), 2);
  std::vector<QString> texts;
  QString caption;
  RunModal(dlg, [&] {
    texts = ListTexts(dlg.List());
    caption = dlg.windowTitle();
    dlg.OkButton()->click();
  });
  EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("x"), QStringLiteral("y")}));
  EXPECT_EQ(caption, QStringLiteral("二"));
  // Rebuilding at each opening still leaves exactly one list widget among the dialog's children.
  EXPECT_EQ(dlg.findChildren<QListWidget*>().size(), 1);
  EXPECT_EQ(flags, (std::array<std::uint8_t, 3>{1, 1, 0}));  // the earlier caller's flags stay as they were
  EXPECT_EQ(other, (std::array<std::uint8_t, 2>{0, 1}));
}

// The list is 24 CharWidths + 27 wide: 24 × 6 + 27 = 171 and 24 × 9 + 27 = 243. Its height stays
// 308. Its row ends at 6 + 308 + 3 = 317, OK sits at 320, and RightExtent stays at 180.
TEST(HeaderOrderDlg, ListGeometryAndDialogSize) {
  struct Case {
    int charWidth;
    QRect list;
  };
  // The list does not widen the dialog: at CharWidth 9 it reaches past the
  // 186-pixel client area.
  const std::vector<Case> cases = {{6, QRect(6, 6, 171, 308)}, {9, QRect(6, 6, 243, 308)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charWidth);
    CHeaderOrderDlg dlg;
    // The width has to be set before the opening that lays the list out.
    dlg.SetCharWidth(c.charWidth);
    std::array<std::uint8_t, 1> flags = {1};
    dlg.Setup(QStringLiteral("x"), {QStringLiteral("a")}, flags.data(), 1);
    QRect list, ok, cancel;
    QSize size;
    RunModal(dlg, [&] {
      list = dlg.List()->geometry();
      ok = dlg.OkButton()->geometry();
      cancel = dlg.CancelButton()->geometry();
      size = dlg.size();
      dlg.CancelButton()->click();
    });
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(size, QSize(186, 349));  // 6 + (6 + 308 + 3) + 3 + 23
    EXPECT_EQ(ok, QRect(10, 320, 75, 23));
    EXPECT_EQ(cancel, QRect(100, 320, 75, 23));
    EXPECT_EQ(dlg.Layout().RightExtent, 180);
    EXPECT_EQ(dlg.Layout().BottomExtent, 317);
  }
}

TEST(HeaderOrderDlg, ListGetsTheDialogFont) {
  CHeaderOrderDlg dlg;
  const QFont font(QStringLiteral("Noto Sans CJK SC"), 11);
  dlg.SetDialogFont(font);
  std::array<std::uint8_t, 1> flags = {0};
  dlg.Setup(QStringLiteral("x"), {QStringLiteral("a")}, flags.data(), 1);
  // InitDialog lays the dialog out outside a modal run, which is enough to read the fonts of the
  // list and the OK button.
  dlg.InitDialog();
  EXPECT_EQ(dlg.List()->font(), font);
  EXPECT_EQ(dlg.OkButton()->font(), font);
}

}  // namespace
}  // namespace drennik
