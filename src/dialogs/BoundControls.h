// Field-bound controls: the pieces the record edit dialog is built from. Each
// shows one field of one or several records (the value of the first record)
// and, when the user changed it, writes the new value back through the data
// model into every bound record.
//
// Lifetime. A control object lives as long as its dialog; its widget exists
// only while the dialog is open. At each opening the dialog
//
//   1. calls Attach() to get a fresh widget (an earlier one is deleted without
//      touching the control's members),
//   2. sets the control's members and binding,
//   3. places the widget (CAlignDlg::AddNumberBox, AddComboBox, ...),
//   4. calls InitWindow(), which fills the widget from the members.
//
// Steps 1 and 2 may come in either order. When the widget is destroyed
// (the dialog deletes its controls' widgets, or the dialog itself goes), the
// control resets itself and is unbound until the next opening. Deleting a
// widget from inside one of its own signals (a button whose action closes the
// dialog) must go through deleteLater().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

namespace drennik {

class CGameDataMgr;
class StrArrayInfoBase;

// DataKind value of an unbound control (also "no kind").
inline constexpr int kUnboundKind = 23;

// ---- binding ------------------------------------------------------------------

// Which records and which field a control edits.
struct CEditCtrlDataMgr {
  int BoundKind = kUnboundKind;               // DataKind; 23 = unbound
  int BoundRecord = 0;                        // the record, or the first listed one (-1: no list)
  const std::uint32_t* BoundRecords = nullptr;  // not owned; the records when BoundCount != 1
  std::uint32_t BoundCount = 1;               // number of edited records
  int BoundField = 0;                         // FieldId

  bool IsBound() const { return BoundKind < kUnboundKind; }
  void Unbind() { *this = CEditCtrlDataMgr{}; }

  // Binds the way the edit dialog does from its opening parameters: with one
  // record the list is dropped; otherwise BoundRecord is the first listed
  // record, or -1 without a list.
  void Bind(int kind, int record, const std::uint32_t* records, std::uint32_t count, int field);
};

// Stores value into the bound field of every bound record. One record (count
// 1, or no list): the setter's result (1 stored, 0 not). A list with count
// >= 2: every listed record in order, 1 when any write stored. Count 0 with a
// list: 0, nothing written.
int WriteBoundValue(const CEditCtrlDataMgr& binding, CGameDataMgr& mgr, std::int32_t value);
// The same for a text field (the bodyguard name), stored through SetFieldText.
int WriteBoundValue(const CEditCtrlDataMgr& binding, CGameDataMgr& mgr, std::u16string_view text);

// ---- widget holder --------------------------------------------------------------

// The current widget of a control and the connection that resets the control
// when that widget goes. Deleting the holder deletes the widget (without the
// reset: the control is going away too).
template <class W>
class ControlWindow {
 public:
  ControlWindow() = default;
  ~ControlWindow() { Release(); }
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;

  W* Get() const { return widget_.data(); }

  // Deletes an earlier widget (no reset), then makes a new one under parent;
  // onDestroyed runs when the new one is destroyed.
  W* Make(QWidget* parent, std::function<void()> onDestroyed) {
    Release();
    W* w = new W(parent);
    widget_ = w;
    if (onDestroyed) destroyed_ = QObject::connect(w, &QObject::destroyed, std::move(onDestroyed));
    return w;
  }

 private:
  void Release() {
    QObject::disconnect(destroyed_);
    destroyed_ = {};
    delete widget_.data();
    widget_.clear();
  }

  QPointer<W> widget_;
  QMetaObject::Connection destroyed_;
};

// ---- numeric text box -------------------------------------------------------

// A right-aligned, digits-only box for one unsigned 32-bit value. "Changed"
// is the line edit's modified flag.
class CGameEditTextBoxBase {
 public:
  CGameEditTextBoxBase() = default;
  virtual ~CGameEditTextBoxBase() = default;
  CGameEditTextBoxBase(const CGameEditTextBoxBase&) = delete;
  CGameEditTextBoxBase& operator=(const CGameEditTextBoxBase&) = delete;

  QLineEdit* Attach(QWidget* parent = nullptr);
  QLineEdit* Widget() const { return window_.Get(); }

  // Fills the placed widget: tooltip, length limit (digits of Max), text
  // (empty when Value is outside Min..Max; Value in mode 0, "0" in the add
  // and subtract modes). False without a widget.
  bool InitWindow();

  virtual void ResetControl();
  virtual QString GetTipFormat() const { return QStringLiteral("范围:%u-%u"); }

  // Shows value and marks the text as changed by the user.
  void ShowValue(std::uint32_t value);
  bool IsModified() const;
  void SetModified(bool modified);

  // Checks the box's text against Min, Max and EditMode; out = what to store
  // into a record whose present value is current.
  bool ParseEntry(std::uint32_t current, std::uint32_t& out) const;

  QString TipText;
  std::uint32_t Value = 0;
  std::uint32_t Min = 0;
  std::uint32_t Max = 0;
  bool EmptyMeansNone = false;
  int EditMode = 0;  // 0 set, 1 add, 2 subtract

 private:
  ControlWindow<QLineEdit> window_;
};

class CGameEditTextBoxDef : public CGameEditTextBoxBase, public CEditCtrlDataMgr {
 public:
  void ResetControl() override;
  // Writes the entry into every bound record; in the add and subtract modes
  // each record from its own present value. Records for which the entry does
  // not parse are skipped. 1 when something was stored.
  int WriteBack(CGameDataMgr& mgr);
};

// ---- game-text box --------------------------------------------------------------

// A box for a game text limited in bytes (DisplayLength).
class CGameEditStrBoxBase {
 public:
  CGameEditStrBoxBase() = default;
  virtual ~CGameEditStrBoxBase() = default;
  CGameEditStrBoxBase(const CGameEditStrBoxBase&) = delete;
  CGameEditStrBoxBase& operator=(const CGameEditStrBoxBase&) = delete;

  QLineEdit* Attach(QWidget* parent = nullptr);
  QLineEdit* Widget() const { return window_.Get(); }

  // Tooltip, a limit of MaxBytes characters (none when MaxBytes is 0), text.
  bool InitWindow();

  virtual void ResetControl();
  virtual QString GetTipFormat() const { return QStringLiteral("最长字符数:%u个字节"); }

  bool IsModified() const;
  void SetModified(bool modified);

  QString TipText;
  QString Text;
  std::uint32_t MaxBytes = 0;

 private:
  ControlWindow<QLineEdit> window_;
};

class CGameEditStrBoxDef : public CGameEditStrBoxBase, public CEditCtrlDataMgr {
 public:
  void ResetControl() override;
  // 0 when unbound or not changed by the user. Otherwise clears the mark and
  // stores the text unless its DisplayLength exceeds MaxBytes.
  int WriteBack(CGameDataMgr& mgr);
};

// ---- drop-down list ---------------------------------------------------------

class CGameEditComboBoxBase {
 public:
  CGameEditComboBoxBase() = default;
  virtual ~CGameEditComboBoxBase() = default;
  CGameEditComboBoxBase(const CGameEditComboBoxBase&) = delete;
  CGameEditComboBoxBase& operator=(const CGameEditComboBoxBase&) = delete;

  // A non-editable list; a pick by the user sets Changed.
  QComboBox* Attach(QWidget* parent = nullptr);
  QComboBox* Widget() const { return window_.Get(); }

  // Clears Changed, fills the entries of Table (text, code as item data),
  // then "无" with -1 when HasNoneEntry, and selects the first entry whose
  // value is Value (none: index -1). False without a widget.
  bool InitWindow();

  virtual void ResetControl();
  virtual QString GetNoneText() const { return QStringLiteral("无"); }

  // The value of the selected entry; false when nothing is selected.
  bool SelectedValue(int& out) const;

  bool Changed = false;
  int Value = 0;
  bool HasNoneEntry = false;
  const StrArrayInfoBase* Table = nullptr;  // not owned

 private:
  ControlWindow<QComboBox> window_;
};

class CGameEditComboBoxDef : public CGameEditComboBoxBase, public CEditCtrlDataMgr {
 public:
  void ResetControl() override;
};

// ---- check box ------------------------------------------------------------------

class CGameEditCheckBoxBase {
 public:
  CGameEditCheckBoxBase() = default;
  virtual ~CGameEditCheckBoxBase() = default;
  CGameEditCheckBoxBase(const CGameEditCheckBoxBase&) = delete;
  CGameEditCheckBoxBase& operator=(const CGameEditCheckBoxBase&) = delete;

  // A two-state box; a click by the user sets Changed.
  QCheckBox* Attach(QWidget* parent = nullptr);
  QCheckBox* Widget() const { return window_.Get(); }

  // Clears Changed; checked when Value is 1, unchecked for 0 and any other
  // value. False without a widget.
  bool InitWindow();

  virtual void ResetControl();

  // 1 checked, 0 unchecked, -1 without a widget.
  int CheckState() const;

  bool Changed = false;
  int Value = 0;

 private:
  ControlWindow<QCheckBox> window_;
};

class CGameEditCheckBoxDef : public CGameEditCheckBoxBase, public CEditCtrlDataMgr {
 public:
  void ResetControl() override;
};

// ---- coloured label ----------------------------------------------------------------

// A label drawn in its own colour on the dialog's background.
class CColorStatic {
 public:
  CColorStatic() = default;
  CColorStatic(const CColorStatic&) = delete;
  CColorStatic& operator=(const CColorStatic&) = delete;

  QLabel* Attach(QWidget* parent = nullptr);
  QLabel* Widget() const { return window_.Get(); }

  // Also recolours the current widget.
  void SetTextColour(const QColor& colour);
  const QColor& TextColour() const { return colour_; }

 private:
  void ApplyColour();

  QColor colour_ = QColor(0, 0, 0);
  ControlWindow<QLabel> window_;
};

// ---- buttons and their actions -----------------------------------------------------

// What the edit dialog offers to a button action.
class EditDialogHost {
 public:
  virtual ~EditDialogHost() = default;
  // Sets the dialog's WriteResult and ends it with OK without its OK handling
  // (nothing typed into its controls is written).
  virtual void EndWithoutWriting(int writeResult) = 0;
};

class ButtonOp {
 public:
  ButtonOp() = default;
  virtual ~ButtonOp() = default;
  ButtonOp(const ButtonOp&) = delete;
  ButtonOp& operator=(const ButtonOp&) = delete;

  virtual void Execute() = 0;
};

// "属性MAX": 400 into the first of four attribute boxes, 200 into the others.
class ButtonOp_TextBox_PropMax final : public ButtonOp {
 public:
  explicit ButtonOp_TextBox_PropMax(const std::array<CGameEditTextBoxBase*, 4>& boxes) : boxes_(boxes) {}
  // The first of four consecutive boxes of the dialog's array.
  explicit ButtonOp_TextBox_PropMax(CGameEditTextBoxDef* first)
      : boxes_{first, first + 1, first + 2, first + 3} {}

  void Execute() override;

 private:
  std::array<CGameEditTextBoxBase*, 4> boxes_;
};

// "初始化" of a challenge mode's ranking: writes the default ranking of mode m
// straight into the save image, then ends the dialog with WriteResult 1.
class ButtonOp_ChallengeHighScore_Init final : public ButtonOp {
 public:
  ButtonOp_ChallengeHighScore_Init(EditDialogHost* dialog, CGameDataMgr* mgr, std::uint32_t mode)
      : dialog_(dialog), mgr_(mgr), mode_(mode) {}

  void Execute() override;

  EditDialogHost* Dialog() const { return dialog_; }
  CGameDataMgr* Manager() const { return mgr_; }
  std::uint32_t Mode() const { return mode_; }

 private:
  EditDialogHost* dialog_;
  CGameDataMgr* mgr_;
  std::uint32_t mode_;
};

// A push button that runs its attached action when clicked. The action
// belongs to the button object and outlives the button's widgets.
class CGameEditButtonBase {
 public:
  CGameEditButtonBase() = default;
  CGameEditButtonBase(const CGameEditButtonBase&) = delete;
  CGameEditButtonBase& operator=(const CGameEditButtonBase&) = delete;

  QPushButton* Attach(QWidget* parent = nullptr);
  QPushButton* Widget() const { return window_.Get(); }

  // Destroys the action held so far, then takes op (may be null).
  void SetAction(std::unique_ptr<ButtonOp> op);
  ButtonOp* Action() const { return op_.get(); }

  // What a click does: Execute of the action, if any.
  void Click();

 private:
  std::unique_ptr<ButtonOp> op_;
  ControlWindow<QPushButton> window_;  // declared last: goes before the action
};

}  // namespace drennik
