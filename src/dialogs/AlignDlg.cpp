/*
 * Lays out dialogs in pixel rows. ResetLayout puts the cursor at the margins. Each Add* call sizes
 * its control from text length times CharWidth plus padding, places it through PlaceControl and
 * moves the cursor right through Advance. NewRow drops the cursor below the row's tallest control.
 * Advance and NewRow grow RightExtent and BottomExtent, which PlaceOkCancel uses to put OK and
 * Cancel under the rows and fix the dialog size. setVisible reruns the layout each time a hidden
 * dialog is shown.
 */
#include "dialogs/AlignDlg.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "model/LabelTables.h"

namespace drennik {

namespace {

// Searched front to back by FindAlignDlgTemplate, so the first entry with a matching id wins. An
// empty caption makes the constructor skip setWindowTitle.
constexpr AlignDlgTemplate kTemplates[] = {
    {101, u"修改", u"确定", u"取消"},
    {102, u"查找", u"确定", u"取消"},
    {105, u"查找", u"确定", u"取消"},
    {137, u"", u"确定", u"取消"},
    {138, u"MsgEdit", u"OK", u"Cancel"},
};

// Any other template number: no caption, the usual button texts.
constexpr AlignDlgTemplate kOtherTemplate = {0, u"", u"确定", u"取消"};

QString FromWide(const char16_t* text) { return QString::fromUtf16(text); }

// A text's width is its DisplayLength, taken from the string's UTF-16 data, times charWidth. With
// CharWidth 6, a text of DisplayLength 4 gives 24.
int TextPixels(const QString& text, int charWidth) {
  return static_cast<int>(DisplayLength(reinterpret_cast<const char16_t*>(text.utf16()))) * charWidth;
}

// Button and check box widths: the text, the padding and room for the frame
// or the check mark.
constexpr int kButtonExtra = 12;
// Drop-down lists: room for the arrow.
constexpr int kComboExtra = 27;
// Each further line of a multi-line text box.
constexpr int kTextLineHeight = 12;
// Labels sit this much lower than the other controls of their row, so their
// text lines up with the text inside the boxes.
constexpr int kLabelDrop = 3;
// A drop-down list's rectangle, list included, in rows.
constexpr int kComboDropRows = 10;
// OK and Cancel: narrowest width, gap between them, extra height.
constexpr int kMinButtonWidth = 75;
constexpr int kButtonGap = 15;
constexpr int kButtonExtraHeight = 3;

}  // namespace

const AlignDlgTemplate* FindAlignDlgTemplate(int templateId) {
  for (const AlignDlgTemplate& t : kTemplates)
    if (t.id == templateId) return &t;
  return nullptr;
}

namespace {
// Never null: unknown numbers get kOtherTemplate, whose id stays 0 while the dialog keeps the
// requested number in templateId_.
const AlignDlgTemplate& TemplateOrDefault(int templateId) {
  const AlignDlgTemplate* t = FindAlignDlgTemplate(templateId);
  return t ? *t : kOtherTemplate;
}
}  // namespace

int CharWidthOfFont(const QFont& font) { return QFontMetrics(font).horizontalAdvance(QStringLiteral("1")); }

// Counts by repeated division: 0 gives 1, 400 gives 3, 0xFFFFFFFF gives 10.
int DecimalDigits(std::uint32_t value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

CAlignDlg::CAlignDlg(int templateId, QWidget* parent)
    : CAlignDlg(templateId, FromWide(TemplateOrDefault(templateId).caption),
                FromWide(TemplateOrDefault(templateId).okText), FromWide(TemplateOrDefault(templateId).cancelText),
                parent) {}

CAlignDlg::CAlignDlg(int templateId, const QString& caption, const QString& okText, const QString& cancelText,
                     QWidget* parent)
    : QDialog(parent), templateId_(templateId) {
  if (!caption.isEmpty()) setWindowTitle(caption);
  ok_ = new QPushButton(okText, this);
  ok_->setDefault(true);
  cancel_ = new QPushButton(cancelText, this);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

CAlignDlg::~CAlignDlg() = default;

void CAlignDlg::SetDialogFont(const QFont& font) {
  if (hasFont_) return;
  font_ = font;
  hasFont_ = true;
}

void CAlignDlg::InitDialog() { OnInitDialog(); }

void CAlignDlg::setVisible(bool visible) {
  // The layout runs only when a hidden dialog becomes visible, so showing an already visible
  // dialog does not rebuild its controls. InitDialog runs before the base call, so the controls
  // and the fixed size exist before the first paint.
  if (visible && !isVisible()) InitDialog();
  QDialog::setVisible(visible);
}

void CAlignDlg::ResetLayout() {
  // Sets minimum extents, so a dialog with no controls still gets RightExtent 180 and BottomExtent
  // 20. CharWidth, margins, gaps and padding are left alone, so a SetCharWidth made earlier
  // survives the reset.
  layout_.RowHeight = 20;
  layout_.BottomExtent = 20;
  layout_.CursorX = layout_.LastX = layout_.MarginX;
  layout_.CursorY = layout_.RowTop = layout_.MarginY;
  layout_.DefaultComboWidth = 80;
  layout_.RightExtent = 180;
  layout_.LastWidth = 0;
  layout_.RowMax = 0;
}

void CAlignDlg::NewRow() {
  layout_.CursorX = layout_.LastX = layout_.MarginX;
  // Moves down by the finished row's tallest control plus RowGap: CursorY 6, RowMax 20 and RowGap
  // 3 give 29. Only rows closed this way raise BottomExtent.
  layout_.CursorY = layout_.CursorY + layout_.RowGap + layout_.RowMax;
  layout_.BottomExtent = std::max(layout_.BottomExtent, layout_.CursorY);
  layout_.RowMax = 0;
  layout_.RowTop = layout_.CursorY;
  layout_.LastWidth = 0;
}

void CAlignDlg::PlaceControl(QWidget* control, int x, int y, int width, int height) {
  if (!control) return;
  if (control->parentWidget() != this) control->setParent(this);
  if (hasFont_) control->setFont(font_);
  control->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  control->show();
}

void CAlignDlg::Advance(int width, int height, bool gapAfter) {
  // CursorX moves past the control, plus ColumnGap unless gapAfter is false. RightExtent grows
  // with it.
  layout_.LastWidth = width;
  layout_.LastX = layout_.CursorX;
  layout_.CursorX = layout_.CursorX + width + (gapAfter ? layout_.ColumnGap : 0);
  layout_.RightExtent = std::max(layout_.RightExtent, layout_.CursorX);
  layout_.RowMax = std::max(layout_.RowMax, height);
}

void CAlignDlg::AddLabel(const QString& text, QLabel* label) {
  // A label gets no kButtonExtra and no gap after it, so the next control starts right after the
  // label's padded text. The label sits kLabelDrop lower but reserves RowHeight in the row.
  const int w = TextPixels(text, layout_.CharWidth) + layout_.TextPadding;
  if (label) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(text);
  }
  PlaceControl(label, layout_.CursorX, layout_.CursorY + kLabelDrop, w, layout_.RowHeight);
  Advance(w, layout_.RowHeight, false);
}

void CAlignDlg::AddPushButton(const QString& text, QPushButton* button) {
  const int w = TextPixels(text, layout_.CharWidth) + layout_.TextPadding + kButtonExtra;
  if (button) button->setText(text);
  PlaceControl(button, layout_.CursorX, layout_.CursorY, w, layout_.RowHeight);
  Advance(w, layout_.RowHeight, true);
}

void CAlignDlg::AddCheckBox(const QString& text, QCheckBox* check) {
  const int w = TextPixels(text, layout_.CharWidth) + layout_.TextPadding + kButtonExtra;
  if (check) check->setText(text);
  PlaceControl(check, layout_.CursorX, layout_.CursorY, w, layout_.RowHeight);
  Advance(w, layout_.RowHeight, true);
}

void CAlignDlg::AddNumberBox(std::uint32_t maxValue, QLineEdit* edit) {
  // Sized for the digits of the largest allowed value, with padding on both sides. For example,
  // maxValue 400, CharWidth 6 and TextPadding 6 give 3 * 6 + 12 = 30.
  const int w = DecimalDigits(maxValue) * layout_.CharWidth + 2 * layout_.TextPadding;
  if (edit) {
    edit->clear();
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  }
  PlaceControl(edit, layout_.CursorX, layout_.CursorY, w, layout_.RowHeight);
  Advance(w, layout_.RowHeight, true);
}

void CAlignDlg::AddTextEditWidget(int lines, QWidget* edit, int characters) {
  const int w = characters * layout_.CharWidth + 2 * layout_.TextPadding;
  // Each line after the first adds kTextLineHeight: 3 lines with RowHeight 20 give 20 + 24 = 44.
  // When h comes out 0 or less, the control gets height 0 but the row still reserves RowHeight.
  const int h = layout_.RowHeight + kTextLineHeight * (lines - 1);
  PlaceControl(edit, layout_.CursorX, layout_.CursorY, w, h);
  Advance(w, h > 0 ? h : layout_.RowHeight, true);
}

void CAlignDlg::AddTextEdit(int lines, QLineEdit* edit, int characters) {
  if (edit) edit->clear();
  AddTextEditWidget(lines, edit, characters);
}

void CAlignDlg::AddTextEdit(int lines, QPlainTextEdit* edit, int characters) {
  if (edit) {
    edit->clear();
    // Tab moves between the dialog's controls, as in every other box.
    edit->setTabChangesFocus(true);
  }
  AddTextEditWidget(lines, edit, characters);
}

void CAlignDlg::AddComboBox(int characters, QComboBox* combo) {
  // A characters value of 0 or less falls back to DefaultComboWidth, which is 80 after
  // ResetLayout. Otherwise 10 characters at width 6 give 60 + 27 = 87.
  const int w = characters > 0 ? characters * layout_.CharWidth + kComboExtra : layout_.DefaultComboWidth;
  // Placed before measuring, so the item height below comes from the dialog font that PlaceControl
  // just set.
  PlaceControl(combo, layout_.CursorX, layout_.CursorY, w, layout_.RowHeight);
  if (combo) {
    // The open list stays within the rows the control reserves below itself.
    const int itemHeight = std::max(1, QFontMetrics(combo->font()).height() + 2);
    // With RowHeight 20 and an item height of 18, nine rows give 180 / 18 = 10 visible items, and
    // never fewer than one.
    combo->setMaxVisibleItems(std::max(1, (kComboDropRows - 1) * layout_.RowHeight / itemHeight));
  }
  Advance(w, layout_.RowHeight, true);
}

void CAlignDlg::PlaceOkCancel(QPushButton* ok, QPushButton* cancel) {
  const int okText = ok ? TextPixels(ok->text(), layout_.CharWidth) : 0;
  const int cancelText = cancel ? TextPixels(cancel->text(), layout_.CharWidth) : 0;
  const int bw = std::max(layout_.TextPadding + std::max(okText, cancelText) + kButtonExtra, kMinButtonWidth);
  const int top = layout_.BottomExtent + layout_.RowGap;
  const int bh = layout_.RowHeight + kButtonExtraHeight;
  const int clientWidth = layout_.RightExtent + layout_.MarginX;
  const int clientHeight = layout_.MarginY + layout_.BottomExtent + layout_.RowGap + layout_.RowHeight + kButtonExtraHeight;
  // Centres the pair of buttons. With clientWidth 186 (RightExtent 180 plus MarginX 6) and bw 75,
  // x is (186 - 150 - 15) / 2 = 10, so Cancel starts at 10 + 75 + 15 = 100.
  const int x = (clientWidth - 2 * bw - kButtonGap) / 2;  // truncates towards zero
  for (auto [button, left] : {std::pair{ok, x}, std::pair{cancel, x + bw + kButtonGap}}) {
    if (!button) continue;
    if (hasFont_) button->setFont(font_);
    button->setGeometry(left, top, bw, bh);
  }
  setFixedSize(clientWidth, clientHeight);
}

}  // namespace drennik
