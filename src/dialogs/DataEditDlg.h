// The record edit dialog: one dialog for every record kind, built at each
// opening from the kind's control set, bound to the records being edited.
// On OK the controls the user changed write their values into every edited
// record; WriteResult says whether anything was stored.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dialogs/AlignDlg.h"
#include "dialogs/BoundControls.h"

namespace drennik {

class CGameDataMgr;

class CDataEditDlg final : public CAlignDlg, public EditDialogHost {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 101;
  static constexpr int kMaxTextBoxes = 94;
  static constexpr int kMaxCombos = 27;
  static constexpr int kMaxChecks = 51;
  static constexpr int kMaxNameBoxes = 5;
  static constexpr int kMaxNotes = 6;
  static constexpr int kMaxButtons = 6;
  // Layout variants of kind 0.
  static constexpr int kItemList = 1;
  static constexpr int kBattlefieldChoice = 10;

  explicit CDataEditDlg(QWidget* parent = nullptr);

  void SetManager(CGameDataMgr* mgr) { mgr_ = mgr; }
  // The opening: the kind, the record (or the first of several), the record
  // list when more than one record is edited, the layout variant and the
  // number boxes' mode (0 set, 1 add, 2 subtract).
  void Setup(int kind, int record, std::vector<std::uint32_t> records, int layoutVariant, int editMode);

  int WriteResult = 0;
  std::array<int, kMaxCombos> ComboResult{};
  std::array<bool, kMaxCombos> ComboResultValid{};

  // What the last opening created (tests and the tooltips).
  int TextBoxCount() const { return textCount_; }
  int ComboCount() const { return comboCount_; }
  int CheckCount() const { return checkCount_; }
  int NameBoxCount() const { return nameCount_; }
  int NoteCount() const { return noteCount_; }
  int ButtonCount() const { return buttonCount_; }
  CGameEditTextBoxDef& TextBox(int n) { return textBoxes_[static_cast<std::size_t>(n)]; }
  CColorStatic& TextLabel(int n) { return textLabels_[static_cast<std::size_t>(n)]; }
  CGameEditComboBoxDef& Combo(int n) { return combos_[static_cast<std::size_t>(n)]; }
  CColorStatic& ComboLabel(int n) { return comboLabels_[static_cast<std::size_t>(n)]; }
  CGameEditCheckBoxDef& Check(int n) { return checks_[static_cast<std::size_t>(n)]; }
  CGameEditStrBoxDef& NameBox(int n) { return nameBoxes_[static_cast<std::size_t>(n)]; }
  CColorStatic& Note(int n) { return notes_[static_cast<std::size_t>(n)]; }
  CGameEditButtonBase& Button(int n) { return buttons_[static_cast<std::size_t>(n)]; }
  // The tooltip of a control id: a number box's or name box's range text.
  QString GetControlTip(int controlId) const;

  void accept() override;
  void EndWithoutWriting(int writeResult) override;

 protected:
  void OnInitDialog() override;

 private:
  void ResetDialogLayout();
  void Bind(CEditCtrlDataMgr& binding, int field) const;
  std::int32_t FieldValue(int field) const;
  QString LabelFor(int field, const QString* given) const;
  void PlaceLabel(CColorStatic& label, const QString& text);

  // The building steps of the control sets.
  CGameEditTextBoxDef* AddBoundTextBox(int field, std::uint32_t min, std::uint32_t max, bool emptyMeansNone = false,
                                       const QString* label = nullptr);
  void AddBoundComboBox(int field, int table, bool hasNoneEntry = false, const QString* label = nullptr);
  void AddBoundCheckBox(int field, const QString* caption = nullptr);
  void AddNameBox();
  void AddTimeNote();
  void AddActionButton(std::unique_ptr<ButtonOp> action, const QString& caption);
  void BuildControlSet();
  void AddItemList();
  void AddAttributes(int firstField, bool withButton);

  CGameDataMgr* mgr_ = nullptr;
  int kind_ = 23;
  int record_ = 0;
  std::vector<std::uint32_t> records_;  // the edited records when more than one
  std::uint32_t recordCount_ = 1;
  int layoutVariant_ = 0;
  int editMode_ = 0;

  QString title_;
  bool titleSuffix_ = true;
  int titleField_ = 1;

  int textCount_ = 0, comboCount_ = 0, checkCount_ = 0, nameCount_ = 0, noteCount_ = 0, buttonCount_ = 0;
  std::array<CColorStatic, kMaxNotes> notes_;
  std::array<CGameEditButtonBase, kMaxButtons> buttons_;
  std::array<CColorStatic, kMaxTextBoxes> textLabels_;
  std::array<CGameEditTextBoxDef, kMaxTextBoxes> textBoxes_;
  std::array<CColorStatic, kMaxCombos> comboLabels_;
  std::array<CGameEditComboBoxDef, kMaxCombos> combos_;
  std::array<CGameEditCheckBoxDef, kMaxChecks> checks_;
  std::array<CColorStatic, kMaxNameBoxes> nameLabels_;
  std::array<CGameEditStrBoxDef, kMaxNameBoxes> nameBoxes_;
  QColor labelColour_;
};

}  // namespace drennik
