// CAlignDlg: the base of the editor's dialogs whose controls are made at run
// time. A dialog starts with nothing but a caption and its OK and Cancel
// buttons; each time it opens, its OnInitDialog creates the other controls
// left to right in rows, sized from the length of their texts and the width
// of one digit of the list font, then places OK and Cancel centred under the
// last row and gives the dialog the size that fits.
//
// All coordinates are pixels of the dialog's client area (Qt's widget
// coordinates); widgets are placed with setGeometry, never with a layout.
//
// Typical OnInitDialog:
//
//   ResetLayout();
//   AddLabel(QStringLiteral("体力"), label);  AddNumberBox(400, edit);  NewRow();
//   AddCheckBox(text, check);                                       NewRow();
//   PlaceOkCancel();
//
// The Add* operations take a control the caller made (any parent or none),
// make it a child of the dialog, give it the dialog font and its rectangle,
// show it and advance the cursor. The dialog never deletes such a control on
// its own before it is destroyed itself (Qt's parent/child ownership); a
// dialog that builds its controls anew at every opening deletes the previous
// ones itself.
#pragma once

#include <cstdint>

#include <QDialog>
#include <QFont>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace drennik {

// The layout cursor and extents. Only meaningful while a dialog lays itself
// out: ResetLayout, creating operations and NewRows, then PlaceOkCancel.
struct AlignLayoutState {
  int MarginX = 6;       // left margin; also added at the right of the widest row
  int MarginY = 6;       // top margin; also the bottom margin under OK and Cancel
  int CursorX = 0;       // x of the next control
  int CursorY = 0;       // y (top) of the current row
  int LastX = 0;         // x of the last control created
  int RowTop = 0;        // y of the current row (CursorY at the row start)
  int DefaultComboWidth = 0;  // width of a drop-down list given no width
  int RowHeight = 0;     // height of a row's controls
  int LastWidth = 0;     // width of the last control created
  int RowMax = 0;        // tallest control of the current row
  int BottomExtent = 0;  // largest CursorY reached (top of the first free row)
  int RightExtent = 0;   // largest right edge (CursorX after a control) reached
  int RowGap = 3;        // vertical space between rows
  int ColumnGap = 6;     // horizontal space after every control except a label
  int CharWidth = 6;     // pixel width of one narrow character
  int TextPadding = 6;   // extra width added to every text-sized control
};

// Caption and button texts of one of the editor's dialog templates.
struct AlignDlgTemplate {
  int id;
  const char16_t* caption;  // empty: the dialog sets its own
  const char16_t* okText;
  const char16_t* cancelText;
};

// The known templates: 101 "修改", 102 "查找", 105 "查找", 137 (no caption),
// 138 "MsgEdit" with "OK"/"Cancel". Null for any other number.
const AlignDlgTemplate* FindAlignDlgTemplate(int templateId);

// Width in pixels of the text "1" in a font: the CharWidth the list view
// hands to its dialogs.
int CharWidthOfFont(const QFont& font);

// Number of decimal digits of a value, 1 to 10.
int DecimalDigits(std::uint32_t value);

class CAlignDlg : public QDialog {
  Q_OBJECT

 public:
  // Caption and button texts from the template table ("确定"/"取消" and no
  // caption for an unknown number).
  explicit CAlignDlg(int templateId, QWidget* parent = nullptr);
  CAlignDlg(int templateId, const QString& caption, const QString& okText, const QString& cancelText,
            QWidget* parent = nullptr);
  ~CAlignDlg() override;

  CAlignDlg(const CAlignDlg&) = delete;
  CAlignDlg& operator=(const CAlignDlg&) = delete;

  int TemplateId() const { return templateId_; }

  // The first call sets the font every control created afterwards gets;
  // later calls do nothing. Without it the controls keep Qt's default font.
  virtual void SetDialogFont(const QFont& font);
  bool HasDialogFont() const { return hasFont_; }
  const QFont& DialogFont() const { return font_; }

  void SetCharWidth(int charWidth) { layout_.CharWidth = charWidth; }
  int CharWidth() const { return layout_.CharWidth; }

  // Read-only view of the layout state (tests, derived dialogs' helpers).
  const AlignLayoutState& Layout() const { return layout_; }

  // The dialog's own OK ("确定", the default button) and Cancel buttons,
  // connected to accept() and reject().
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  // Runs OnInitDialog. Happens by itself whenever the hidden dialog is shown
  // (show, open, exec); public so a dialog can be laid out without showing.
  void InitDialog();

  // Layout operations.
  void ResetLayout();
  void NewRow();
  void AddLabel(const QString& text, QLabel* label);
  void AddPushButton(const QString& text, QPushButton* button);
  void AddCheckBox(const QString& text, QCheckBox* check);
  void AddNumberBox(std::uint32_t maxValue, QLineEdit* edit);
  void AddTextEdit(int lines, QLineEdit* edit, int characters);
  void AddTextEdit(int lines, QPlainTextEdit* edit, int characters);
  void AddComboBox(int characters, QComboBox* combo);
  // Places the two buttons under BottomExtent, centred 15 pixels apart, and
  // fixes the dialog's client size. The last layout step of OnInitDialog;
  // rows count only once ended with NewRow.
  void PlaceOkCancel(QPushButton* ok, QPushButton* cancel);
  void PlaceOkCancel() { PlaceOkCancel(ok_, cancel_); }

  void setVisible(bool visible) override;

 protected:
  // Creates the dialog's controls; runs every time the dialog opens.
  virtual void OnInitDialog() {}

  // Reparents a control, gives it the dialog font and the rectangle, shows it.
  void PlaceControl(QWidget* control, int x, int y, int width, int height);
  // The bookkeeping that ends every creating operation.
  void Advance(int width, int height, bool gapAfter);

  AlignLayoutState layout_;

 private:
  void AddTextEditWidget(int lines, QWidget* edit, int characters);

  int templateId_;
  QFont font_;
  bool hasFont_ = false;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace drennik
