/*
 * Implements the field-bound controls. Each control owns its widget through ControlWindow, fills
 * it from its own members in InitWindow, and writes the user's entry into one record or a record
 * list through ForEachBoundRecord and the data model's setters. The editable controls' Attach ties
 * the widget's destruction to ResetControl, and each Def variant also unbinds there. Combo and
 * check boxes record user edits in Changed through signals that programmatic updates do not emit,
 * while text boxes use QLineEdit's modified flag.
 */
#include "dialogs/BoundControls.h"

#include <string>

#include <QPalette>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "dialogs/AlignDlg.h"
#include "model/DataKinds.h"
#include "model/LabelTables.h"
#include "model/SaveResets.h"

namespace drennik {

namespace {

// Runs store(record) for every bound record the way WriteBoundValue and the
// text box's WriteBack share: one record, or each listed record in order.
template <class Store>
int ForEachBoundRecord(const CEditCtrlDataMgr& b, Store store) {
  // With a list, every record is written even after one succeeds, and the result is 1 if any store
  // did. A list with count 0 writes nothing and gives 0.
  if (b.BoundCount == 1 || !b.BoundRecords) return store(static_cast<std::uint32_t>(b.BoundRecord)) ? 1 : 0;
  int result = 0;
  for (std::uint32_t i = 0; i < b.BoundCount; ++i)
    if (store(b.BoundRecords[i])) result = 1;
  return result;
}

// The C whitespace set: space, plus U+0009 to U+000D.
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The C library's unsigned conversion in base 10 with a 32-bit unsigned
// long: leading blanks, an optional sign, digits; a value past 0xFFFFFFFF
// gives 0xFFFFFFFF, a minus sign negates modulo 2^32. False when there is no
// digit or anything follows the digits.
bool ParseUnsigned(const QString& text, std::uint32_t& out) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && IsBlank(text[i].unicode())) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  const qsizetype digitsStart = i;
  std::uint64_t v = 0;
  bool overflow = false;
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + static_cast<std::uint64_t>(text[i].unicode() - u'0');
    if (v > 0xFFFFFFFFull) {
      overflow = true;
      v = 0xFFFFFFFFull;  // keeps the accumulator small; the digits still get consumed
    }
  }
  // Worked cases: "  42" gives 42, "-5" gives 0u - 5 = 4294967291 and "99999999999" gives
  // 0xFFFFFFFF. "+" fails with no digit, and "42 " fails because the trailing blank stops the scan
  // before the end.
  if (i == digitsStart || i != n) return false;
  if (overflow) {
    out = 0xFFFFFFFFu;
  } else {
    const auto u = static_cast<std::uint32_t>(v);
    out = negative ? static_cast<std::uint32_t>(0u - u) : u;
  }
  return true;
}

}  // namespace

// ---- binding ------------------------------------------------------------------

void CEditCtrlDataMgr::Bind(int kind, int record, const std::uint32_t* records, std::uint32_t count, int field) {
  BoundKind = kind;
  BoundField = field;
  BoundCount = count;
  if (count == 1) {
    BoundRecord = record;
    BoundRecords = nullptr;
  } else {
    BoundRecord = records ? static_cast<int>(records[0]) : -1;
    BoundRecords = records;
  }
}

int WriteBoundValue(const CEditCtrlDataMgr& binding, CGameDataMgr& mgr, std::int32_t value) {
  const auto f = static_cast<std::uint32_t>(binding.BoundField);
  return ForEachBoundRecord(binding, [&](std::uint32_t r) { return SetFieldValue(f, r, mgr, binding.BoundKind, value); });
}

int WriteBoundValue(const CEditCtrlDataMgr& binding, CGameDataMgr& mgr, std::u16string_view text) {
  const auto f = static_cast<std::uint32_t>(binding.BoundField);
  return ForEachBoundRecord(binding, [&](std::uint32_t r) { return SetFieldText(f, r, mgr, binding.BoundKind, text); });
}

// ---- numeric text box -------------------------------------------------------

QLineEdit* CGameEditTextBoxBase::Attach(QWidget* parent) {
  // The destroyed connection lets the control reset itself when the dialog deletes the widget.
  QLineEdit* edit = window_.Make(parent, [this] { ResetControl(); });
  edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return edit;
}

bool CGameEditTextBoxBase::InitWindow() {
  QLineEdit* edit = Widget();
  if (!edit) return false;
  // GetTipFormat is a printf format taking Min and Max as two unsigned values.
  TipText = QString::asprintf(GetTipFormat().toUtf8().constData(), Min, Max);
  edit->setToolTip(TipText);
  edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Keeps a validator that is already set, such as one from AddNumberBox, instead of adding a
  // second.
  if (!edit->validator())
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  edit->setMaxLength(DecimalDigits(Max));
  QString text;
  // The text is empty when Value lies outside Min..Max. In add and subtract modes the box starts
  // at 0, the amount to apply.
  if (Value >= Min && Value <= Max) text = EditMode == 0 ? QString::number(Value) : QStringLiteral("0");
  edit->setText(text);  // also clears the modified flag
  return true;
}

void CGameEditTextBoxBase::ResetControl() {
  Value = 0;
  Min = 0;
  Max = 0;
  EmptyMeansNone = false;
  EditMode = 0;
}

void CGameEditTextBoxBase::ShowValue(std::uint32_t value) {
  QLineEdit* edit = Widget();
  if (!edit) return;
  edit->setText(QString::number(value));
  edit->setModified(true);
}

bool CGameEditTextBoxBase::IsModified() const { return Widget() && Widget()->isModified(); }

void CGameEditTextBoxBase::SetModified(bool modified) {
  if (QLineEdit* edit = Widget()) edit->setModified(modified);
}

bool CGameEditTextBoxBase::ParseEntry(std::uint32_t current, std::uint32_t& out) const {
  if (!Widget()) return false;
  const QString text = Widget()->text();
  // An empty box fails unless EmptyMeansNone is set, in which case it yields 0xFFFFFFFF.
  if (text.isEmpty()) {
    if (!EmptyMeansNone) return false;
    out = 0xFFFFFFFFu;
    return true;
  }
  std::uint32_t v = 0;
  if (!ParseUnsigned(text, v)) return false;
  // With Min 0 and Max 200, mode 0 rejects 250. In mode 1, current 150 plus 100 gives 200, capped
  // at Max. In mode 2, current 50 minus 80 fails, while minus 30 gives 20, raised to Min if lower.
  // Modes 1 and 2 also fail when the present value lies outside Min..Max, and mode 1 refuses a sum
  // past 0xFFFFFFFF.
  switch (EditMode) {
    case 0:
      if (v < Min || v > Max) return false;
      out = v;
      return true;
    case 1:
      if (current < Min || current > Max) return false;
      if (v > 0xFFFFFFFFu - current) return false;
      out = current + v > Max ? Max : current + v;
      return true;
    case 2:
      if (current < Min || current > Max) return false;
      if (current < v) return false;
      out = current - v < Min ? Min : current - v;
      return true;
    default:
      return false;
  }
}

void CGameEditTextBoxDef::ResetControl() {
  CGameEditTextBoxBase::ResetControl();
  Unbind();
}

int CGameEditTextBoxDef::WriteBack(CGameDataMgr& mgr) {
  const auto f = static_cast<std::uint32_t>(BoundField);
  return ForEachBoundRecord(*this, [&](std::uint32_t r) {
    // Each record is read first, so add and subtract act per record. Records at 100 and 150, with
    // add 60 and Max 200, become 160 and 200.
    const auto current = static_cast<std::uint32_t>(GetFieldValue(r, mgr, f, BoundKind));
    std::uint32_t out = 0;
    if (!ParseEntry(current, out)) return false;
    return SetFieldValue(f, r, mgr, BoundKind, static_cast<std::int32_t>(out));
  });
}

// ---- game-text box --------------------------------------------------------------

QLineEdit* CGameEditStrBoxBase::Attach(QWidget* parent) {
  return window_.Make(parent, [this] { ResetControl(); });
}

bool CGameEditStrBoxBase::InitWindow() {
  QLineEdit* edit = Widget();
  if (!edit) return false;
  TipText = QString::asprintf(GetTipFormat().toUtf8().constData(), MaxBytes);
  edit->setToolTip(TipText);
  // A limit of 0 means no limit of our own (the line edit's default).
  edit->setMaxLength(MaxBytes > 0 && MaxBytes < 32767 ? static_cast<int>(MaxBytes) : 32767);
  edit->setText(Text);
  return true;
}

void CGameEditStrBoxBase::ResetControl() {
  Text.clear();
  MaxBytes = 0;
}

bool CGameEditStrBoxBase::IsModified() const { return Widget() && Widget()->isModified(); }

void CGameEditStrBoxBase::SetModified(bool modified) {
  if (QLineEdit* edit = Widget()) edit->setModified(modified);
}

void CGameEditStrBoxDef::ResetControl() {
  CGameEditStrBoxBase::ResetControl();
  Unbind();
}

int CGameEditStrBoxDef::WriteBack(CGameDataMgr& mgr) {
  // The modified mark is cleared before the length check, so a too-long entry is dropped and a
  // later WriteBack does not retry it.
  if (BoundKind >= kUnboundKind || !IsModified()) return 0;
  SetModified(false);
  const std::u16string text = Widget()->text().toStdU16String();
  // The limit is checked on DisplayLength, not on the character count the line edit enforces, so
  // text that fits setMaxLength can still be rejected here.
  if (DisplayLength(text.c_str()) > MaxBytes) return 0;
  return WriteBoundValue(*this, mgr, std::u16string_view(text));
}

// ---- drop-down list ---------------------------------------------------------

QComboBox* CGameEditComboBoxBase::Attach(QWidget* parent) {
  QComboBox* combo = window_.Make(parent, [this] { ResetControl(); });
  combo->setEditable(false);
  // activated comes from the user's picks only, never from setCurrentIndex.
  QObject::connect(combo, &QComboBox::activated, combo, [this](int) { Changed = true; });
  return combo;
}

bool CGameEditComboBoxBase::InitWindow() {
  QComboBox* combo = Widget();
  if (!combo) return false;
  // Changed is reset here, and setCurrentIndex emits no activated, so refilling never counts as a
  // user change.
  Changed = false;
  combo->clear();
  const std::uint32_t count = Table ? Table->count : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t code = i;
    // code starts as the index and keeps whatever GetLabelText leaves in it. Entries without text
    // are skipped, so item positions need not match table indices.
    const char16_t* text = Table->GetLabelText(i, &code);
    if (text) combo->addItem(QString::fromUtf16(text), static_cast<int>(code));
  }
  if (HasNoneEntry) combo->addItem(GetNoneText(), -1);
  int selected = -1;
  // With no item matching Value, index -1 leaves the list blank and SelectedValue returns false.
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemData(i).toInt() == Value) {
      selected = i;
      break;
    }
  }
  combo->setCurrentIndex(selected);
  return true;
}

void CGameEditComboBoxBase::ResetControl() {
  Changed = false;
  Value = 0;
  HasNoneEntry = false;
  Table = nullptr;
}

bool CGameEditComboBoxBase::SelectedValue(int& out) const {
  QComboBox* combo = Widget();
  if (!combo || combo->currentIndex() < 0) return false;
  out = combo->itemData(combo->currentIndex()).toInt();
  return true;
}

void CGameEditComboBoxDef::ResetControl() {
  CGameEditComboBoxBase::ResetControl();
  Unbind();
}

// ---- check box ------------------------------------------------------------------

QCheckBox* CGameEditCheckBoxBase::Attach(QWidget* parent) {
  QCheckBox* check = window_.Make(parent, [this] { ResetControl(); });
  check->setTristate(false);
  // clicked comes from the user (or click()), never from setChecked.
  QObject::connect(check, &QCheckBox::clicked, check, [this](bool) { Changed = true; });
  return check;
}

bool CGameEditCheckBoxBase::InitWindow() {
  QCheckBox* check = Widget();
  if (!check) return false;
  Changed = false;
  // Any Value other than 1 shows unchecked. setChecked emits no clicked, so Changed stays false
  // until the user clicks.
  check->setChecked(Value == 1);
  return true;
}

void CGameEditCheckBoxBase::ResetControl() {
  Changed = false;
  Value = 0;
}

int CGameEditCheckBoxBase::CheckState() const {
  QCheckBox* check = Widget();
  if (!check) return -1;
  return check->isChecked() ? 1 : 0;
}

void CGameEditCheckBoxDef::ResetControl() {
  CGameEditCheckBoxBase::ResetControl();
  Unbind();
}

// ---- coloured label ----------------------------------------------------------------

QLabel* CColorStatic::Attach(QWidget* parent) {
  // No destroyed callback here, so the colour is kept across openings and applied to each new
  // label.
  QLabel* label = window_.Make(parent, nullptr);
  // No background of its own: the text lies on the dialog's background.
  label->setAutoFillBackground(false);
  ApplyColour();
  return label;
}

void CColorStatic::SetTextColour(const QColor& colour) {
  colour_ = colour;
  ApplyColour();
}

void CColorStatic::ApplyColour() {
  QLabel* label = Widget();
  if (!label) return;
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour_);
  label->setPalette(p);
}

// ---- buttons and their actions -----------------------------------------------------

void ButtonOp_TextBox_PropMax::Execute() {
  // Index 0 gets 400 and the others 200. Null entries are skipped, and ShowValue marks each box
  // modified.
  for (std::size_t i = 0; i < boxes_.size(); ++i)
    if (boxes_[i]) boxes_[i]->ShowValue(i == 0 ? 400u : 200u);
}

void ButtonOp_ChallengeHighScore_Init::Execute() {
  // Modes 6 and above reset nothing, yet the dialog still ends with WriteResult 1.
  if (mode_ < 6) ResetChallengeRanking(mode_);
  if (dialog_) dialog_->EndWithoutWriting(1);
}

QPushButton* CGameEditButtonBase::Attach(QWidget* parent) {
  QPushButton* button = window_.Make(parent, nullptr);
  // As a non-auto-default button, focusing it does not take the default role from OK, so Enter
  // still accepts the dialog.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
  return button;
}

void CGameEditButtonBase::SetAction(std::unique_ptr<ButtonOp> op) {
  op_.reset();  // the old action goes first
  op_ = std::move(op);
}

void CGameEditButtonBase::Click() {
  if (op_) op_->Execute();
}

}  // namespace drennik
