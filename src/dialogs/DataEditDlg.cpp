#include "dialogs/DataEditDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "model/DataKinds.h"
#include "model/GameDataMgr.h"
#include "model/LabelTables.h"

namespace drennik {

namespace {
constexpr int kTextBoxId = 0x4000;
constexpr int kNameBoxId = 0x4400;
constexpr int kTooltipLimit = 80;  // longer texts are not shown
// Game-text boxes wrap at this many half-width characters.
constexpr std::uint32_t kNameLineBytes = 52;
}  // namespace

CDataEditDlg::CDataEditDlg(QWidget* parent) : CAlignDlg(kTemplateId, parent) {
  labelColour_ = QApplication::palette().color(QPalette::ButtonText);
}

void CDataEditDlg::Setup(int kind, int record, std::vector<std::uint32_t> records, int layoutVariant, int editMode) {
  kind_ = kind;
  record_ = record;
  recordCount_ = records.size() > 1 ? static_cast<std::uint32_t>(records.size()) : (record < 0 ? 0 : 1);
  records_ = records.size() > 1 ? std::move(records) : std::vector<std::uint32_t>{};
  layoutVariant_ = layoutVariant;
  editMode_ = editMode;
}

void CDataEditDlg::ResetDialogLayout() {
  // Controls of the previous opening go, as their windows did when it closed.
  auto drop = [](auto& controls, int count) {
    for (int n = 0; n < count; ++n) delete controls[static_cast<std::size_t>(n)].Widget();
  };
  drop(textBoxes_, textCount_);
  drop(textLabels_, textCount_);
  drop(combos_, comboCount_);
  drop(comboLabels_, comboCount_);
  drop(checks_, checkCount_);
  drop(nameBoxes_, nameCount_);
  drop(nameLabels_, nameCount_);
  drop(notes_, noteCount_);
  drop(buttons_, buttonCount_);
  ResetLayout();
  WriteResult = 0;
  textCount_ = comboCount_ = checkCount_ = nameCount_ = noteCount_ = buttonCount_ = 0;
}

void CDataEditDlg::Bind(CEditCtrlDataMgr& binding, int field) const {
  binding.Bind(kind_, record_, records_.empty() ? nullptr : records_.data(), recordCount_, field);
}

std::int32_t CDataEditDlg::FieldValue(int field) const {
  if (!mgr_ || record_ < 0) return 0;
  return GetFieldValue(static_cast<std::uint32_t>(record_), *mgr_, static_cast<std::uint32_t>(field), kind_);
}

QString CDataEditDlg::LabelFor(int field, const QString* given) const {
  if (given) return *given;
  if (field >= 0 && static_cast<std::uint32_t>(field) < GetFieldCount(kind_))
    return QString::fromUtf16(GetHeaderText(kind_, static_cast<std::uint32_t>(field)));
  return {};
}

void CDataEditDlg::PlaceLabel(CColorStatic& label, const QString& text) {
  QLabel* w = label.Attach(this);
  label.SetTextColour(labelColour_);
  AddLabel(text, w);
}

CGameEditTextBoxDef* CDataEditDlg::AddBoundTextBox(int field, std::uint32_t min, std::uint32_t max,
                                                   bool emptyMeansNone, const QString* label) {
  if (kind_ >= kDataKindCount) return nullptr;
  const int n = textCount_++;
  CGameEditTextBoxDef& box = TextBox(n);
  Bind(box, field);
  box.Min = min;
  box.Max = max;
  box.EmptyMeansNone = emptyMeansNone;
  box.EditMode = editMode_;
  box.Value = static_cast<std::uint32_t>(FieldValue(field));
  const QString text = LabelFor(field, label);
  if (!text.isEmpty()) PlaceLabel(TextLabel(n), text);
  QLineEdit* w = box.Attach(this);
  w->setObjectName(QString::number(kTextBoxId + n));
  AddNumberBox(max, w);
  box.InitWindow();
  return &box;
}

void CDataEditDlg::AddBoundComboBox(int field, int table, bool hasNoneEntry, const QString* label) {
  if (kind_ >= kDataKindCount) return;
  const int n = comboCount_++;
  CGameEditComboBoxDef& combo = Combo(n);
  Bind(combo, field);
  combo.Table = mgr_ ? GetLabelTable(*mgr_, table) : nullptr;
  combo.HasNoneEntry = hasNoneEntry;
  combo.Value = FieldValue(field);
  // An empty byte or word field (all ones) selects "无" when the list has it.
  if (combo.Table) {
    const auto v = static_cast<std::uint32_t>(combo.Value);
    if ((v == 0xFF && combo.Table->count <= 255) || (v == 0xFFFF && combo.Table->count <= 65535)) combo.Value = -1;
  }
  const QString text = LabelFor(field, label);
  if (!text.isEmpty()) PlaceLabel(ComboLabel(n), text);
  QComboBox* w = combo.Attach(this);
  AddComboBox(combo.Table ? combo.Table->TextWidth : 0, w);
  combo.InitWindow();
}

void CDataEditDlg::AddBoundCheckBox(int field, const QString* caption) {
  if (kind_ >= kDataKindCount) return;
  const int n = checkCount_++;
  CGameEditCheckBoxDef& check = Check(n);
  Bind(check, field);
  check.Value = FieldValue(field);
  QCheckBox* w = check.Attach(this);
  AddCheckBox(caption ? *caption : QString::fromUtf16(GetHeaderText(kind_, static_cast<std::uint32_t>(field))), w);
  check.InitWindow();
}

void CDataEditDlg::AddNameBox() {
  if (kind_ >= kDataKindCount) return;
  const int n = nameCount_++;
  CGameEditStrBoxDef& box = NameBox(n);
  Bind(box, 1);
  const StrArrayInfoBase* names = mgr_ ? GetLabelTable(*mgr_, kLabelBodyguardNames) : nullptr;
  box.MaxBytes = names ? static_cast<std::uint32_t>(names->TextWidth) : 0;
  const char16_t* text = nullptr;
  if (mgr_ && record_ >= 0) FormatField(text, *mgr_, kind_, static_cast<std::uint32_t>(record_), 1);
  box.Text = text ? QString::fromUtf16(text) : QString();
  const int lines = box.MaxBytes == 0 ? 1 : static_cast<int>((box.MaxBytes - 1) / kNameLineBytes + 1);
  if (GetFieldCount(kind_) > 1) PlaceLabel(nameLabels_[static_cast<std::size_t>(n)], QString::fromUtf16(GetHeaderText(kind_, 1)));
  QLineEdit* w = box.Attach(this);
  w->setObjectName(QString::number(kNameBoxId + n));
  AddTextEdit(lines, w, lines == 1 ? static_cast<int>(box.MaxBytes) : static_cast<int>(kNameLineBytes));
  box.InitWindow();
}

void CDataEditDlg::AddTimeNote() {
  PlaceLabel(Note(noteCount_++), QStringLiteral("时间单位：1/60秒"));
}

void CDataEditDlg::AddActionButton(std::unique_ptr<ButtonOp> action, const QString& caption) {
  CGameEditButtonBase& button = Button(buttonCount_++);
  button.SetAction(std::move(action));
  AddPushButton(caption, button.Attach(this));
}

// Life, musou, attack, defence and, in the set mode, "属性MAX" filling them.
void CDataEditDlg::AddAttributes(int firstField, bool withButton) {
  CGameEditTextBoxDef* first = AddBoundTextBox(firstField, 0, 400);
  for (int f = firstField + 1; f < firstField + 4; ++f) AddBoundTextBox(f, 0, 200);
  if (!withButton || !first) return;
  AddActionButton(std::make_unique<ButtonOp_TextBox_PropMax>(first), QStringLiteral("属性MAX"));
  if (editMode_ != 0) Button(buttonCount_ - 1).Widget()->setEnabled(false);
}

void CDataEditDlg::AddItemList() {
  const StrArrayInfoBase* items = mgr_ ? GetLabelTable(*mgr_, kLabelItems) : nullptr;
  for (int k = 0; k <= 38; ++k) {
    const QString name = items && items->GetLabelText(static_cast<std::uint32_t>(k))
                             ? QString::fromUtf16(items->GetLabelText(static_cast<std::uint32_t>(k)))
                             : QString();
    if (k <= 9)
      AddBoundTextBox(1000 + k, 0, 19, true, &name);
    else
      AddBoundCheckBox(1000 + k, &name);
    if (k == 4 || k == 9 || k == 13 || k == 18 || k == 23 || k == 28 || k == 33 || k == 38) NewRow();
  }
  NewRow();  // a gap before the bonus values
  const StrArrayInfoBase* stats = mgr_ ? GetLabelTable(*mgr_, kLabelBonusStats) : nullptr;
  for (int k = 0; k < 6; ++k) {
    const QString name = stats ? QString::fromUtf16(stats->GetLabelText(static_cast<std::uint32_t>(k))) : QString();
    AddBoundTextBox(1100 + k, 0, 99, false, &name);
  }
  NewRow();
}

void CDataEditDlg::BuildControlSet() {
  const QString general = QStringLiteral("武将"), record = QStringLiteral("纪录");
  auto T = [this](int f, std::uint32_t min, std::uint32_t max) { AddBoundTextBox(f, min, max); };
  auto Tn = [this](int f, std::uint32_t min, std::uint32_t max) { AddBoundTextBox(f, min, max, true); };
  auto C = [this](int f, int table) { AddBoundComboBox(f, table); };
  auto Cn = [this](int f, int table) { AddBoundComboBox(f, table, true); };
  auto K = [this](int f) { AddBoundCheckBox(f); };
  auto Row = [this] { NewRow(); };
  auto Bytes = [this](std::initializer_list<int> fields) {
    for (int f : fields) AddBoundTextBox(f, 0, 255);
  };
  auto CheckRows = [this](int first, int last) {
    for (int f = first; f <= last; ++f) {
      AddBoundCheckBox(f);
      if ((f - first) % 8 == 7 || f == last) NewRow();
    }
  };

  switch (kind_) {
    case ItemsKind:
      if (layoutVariant_ == kItemList) {
        title_ = QStringLiteral("物品信息");
        titleSuffix_ = false;
        AddItemList();
      } else if (layoutVariant_ == kBattlefieldChoice) {
        title_ = QStringLiteral("选择战场");
        titleSuffix_ = false;
        const QString label = QStringLiteral("战场");
        AddBoundComboBox(-1, kLabelStages, false, &label);
        Row();
      }
      break;
    case GeneralsKind:
    case ShuraGeneralKind:
      if (kind_ == GeneralsKind) {
        T(8, 0, 60000), C(9, kLabelRankTitles), T(18, 0, 999999999), Row();
      } else {
        titleSuffix_ = false;
      }
      AddAttributes(4, true), Row();
      C(10, kLabelItems), C(11, kLabelItems), C(12, kLabelItems), C(13, kLabelItems), Row();
      C(14, kLabelItems), C(15, kLabelItems), C(16, kLabelItems), Row();
      T(3, 0, 3), T(17, 0, 3), Row();
      break;
    case GeneralWeaponsKind:
    case ShuraWeaponsKind:
      C(3, kLabelWeapons), C(4, kLabelWeights), Row();
      K(5), T(16, 0, 255), Row();
      for (int r = 0; r < 5; ++r) C(6 + r, kLabelItems), T(11 + r, 0, 19), Row();
      C(17, kLabelItems), Row();
      break;
    case BodyguardsKind:
      AddNameBox(), Row();
      C(3, kLabelBodyguardWeapons), C(4, kLabelCostumeColours), T(9, 0, 5), Row();
      K(10), K(11), K(12), K(13), Row();
      C(14, kLabelAbilityTypes), C(32, kLabelAttributes), C(33, kLabelBodyguardTitles), T(23, 0, 10000), Row();
      AddAttributes(24, true), Row();
      T(5, 0, 2), T(6, 0, 2), T(7, 0, 2), T(8, 0, 2), Row();
      K(15), K(16), K(17), K(18), Row();
      K(19), K(20), K(21), K(22), Row();
      T(28, 0, 60), T(29, 0, 200), T(30, 0, 100), T(31, 0, 160), Row();
      break;
    case ShuraGlobalKind:
      titleField_ = 2;
      C(2, kLabelGenerals), Row();
      break;
    case ShuraBodyguardsKind:
      titleField_ = 2;
      C(2, kLabelShuraGenerals), Row();
      T(4, 0, 999), T(3, 0, 100), T(5, 0, 999), Row();
      break;
    case FreeModeScoresKind:
      T(3, 0, 9999), T(4, 0, 9999), T(5, 0, 9999), Row();
      T(6, 0, 324000), AddTimeNote(), Row();
      break;
    case MusouModeScoresKind:
      T(2, 0, 9999), T(3, 0, 80000), T(4, 0, 80000), Row();
      T(5, 0, 2592000), AddTimeNote(), Row();
      break;
    case ChallengeScoresKind:
      AddActionButton(std::make_unique<ButtonOp_ChallengeHighScore_Init>(this, mgr_, static_cast<std::uint32_t>(record_)),
                      QStringLiteral("初始化"));
      Row();
      for (int r = 0; r < 10; ++r) {
        AddBoundComboBox(2 + r, kLabelGenerals, false, &general);
        AddBoundTextBox(12 + r, 0, 2147483647, false, &record);
        Row();
      }
      if (record_ == 0 || record_ == 5) AddTimeNote(), Row();  // these modes rank times
      break;
    case MusouSavesKind:
      C(4, kLabelDifficulties), Row();
      break;
    case MotionKind:
      titleField_ = 2;
      C(8, kLabelMotions), Row();
      C(10, kLabelSounds), Tn(11, 0, 255), Row();
      T(9, 0, 255), T(7, 0, 255), T(12, 0, 255), Row();
      CheckRows(14, 45);
      K(46), K(47), K(48), K(49), Row();
      break;
    case AttackKind:
      titleField_ = 2;
      Bytes({3, 4, 5, 6}), Row();
      C(11, kLabelMotions), Row();
      Bytes({12, 13, 14}), Row();
      Bytes({15, 16, 17, 18}), Row();
      Bytes({19, 20, 21}), Row();
      Bytes({22, 23, 24}), Row();
      Bytes({25, 26, 27}), Row();
      C(28, kLabelEffects), Row();
      Cn(29, kLabelOrbs), T(30, 0, 255), Row();
      Bytes({31, 32, 33, 34}), Row();
      CheckRows(35, 66);
      break;
    case WeaponTableKind:
      Tn(3, 0, 254), Tn(4, 0, 254), Row();
      T(5, 0, 255), T(6, 0, 40), Row();
      C(7, kLabelGripTypes), Row();
      T(8, 0, 255), T(9, 0, 255), Row();
      break;
    case NpcGeneralsKind:
      titleField_ = 2;
      C(6, kLabelCostumeColours), C(7, kLabelMotionPackages), Row();
      Bytes({9, 10, 11}), Row();
      Bytes({12, 13}), Row();
      T(14, 0, 240), T(15, 0, 128), T(16, 0, 255), Row();
      C(20, kLabelWeapons), C(21, kLabelOrbsWithNone), Row();
      T(3, 0, 255), T(4, 0, 69), T(5, 0, 90), C(8, kLabelHorses), Row();
      Bytes({17, 18, 19}), Row();
      break;
    case MoveEffectsKind:
      Bytes({10, 11, 12, 13}), Row();
      Bytes({14, 15, 16, 17}), Row();
      Bytes({18, 19, 20, 21}), Row();
      Bytes({22, 23, 24, 25}), Row();
      Bytes({26, 27}), Cn(28, kLabelOrbs), Bytes({29}), Row();
      Bytes({30, 31, 32, 33}), Row();
      Bytes({34, 35, 36, 37}), Row();
      Bytes({38, 39, 40, 41}), Row();
      Bytes({42, 43, 44}), Row();
      C(45, kLabelEffects), Row();
      Bytes({46, 47, 48, 49}), Row();
      CheckRows(50, 81);
      break;
    case AllyUnitsKind:
    case EnemyUnitsKind:
      Tn(2, 0, 254), T(3, 0, 255), T(4, 0, 2000), T(5, 0, 2000), Row();
      Bytes({6, 7, 8, 9, 10}), Row();
      T(11, 0, 255), T(12, 0, 255), K(13), T(14, 0, 255), Row();
      C(15, kLabelDroppedItems), Row();
      break;
    case AllyUnitInfoKind:
    case EnemyUnitInfoKind:
      T(2, 0, 800), T(3, 0, 895), T(4, 0, 895), Row();
      Bytes({5, 6, 7, 8, 9}), Row();
      Bytes({10, 11, 12, 13, 14}), Row();
      break;
    case BattlefieldGeneralsKind:
      T(2, 1, 800), T(3, 0, 12800), T(4, 0, 12800), T(5, 1, 400), T(6, 0, 6400), Row();
      for (int f = 7; f <= 12; ++f) T(f, 1, 400);
      Row();
      break;
    default:
      break;  // reserved records and unknown kinds: no controls
  }
}

void CDataEditDlg::OnInitDialog() {
  ResetDialogLayout();
  title_ = kind_ < kDataKindCount ? (recordCount_ > 1 ? QStringLiteral("多项修改") : QStringLiteral("修改")) : QString();
  titleSuffix_ = true;
  titleField_ = 1;
  BuildControlSet();
  PlaceOkCancel();
  QString title = title_;
  if (titleSuffix_ && recordCount_ == 1 && mgr_ && record_ >= 0) {
    const char16_t* text = nullptr;
    FormatField(text, *mgr_, kind_, static_cast<std::uint32_t>(record_), static_cast<std::uint32_t>(titleField_));
    if (text && *text) title += u'-' + QString::fromUtf16(text);
  }
  setWindowTitle(title);
  ComboResultValid.fill(false);
  // Tooltips: the number boxes and name boxes explain their limits.
  for (int n = 0; n < textCount_; ++n) TextBox(n).Widget()->setToolTip(GetControlTip(kTextBoxId + n));
  for (int n = 0; n < nameCount_; ++n) NameBox(n).Widget()->setToolTip(GetControlTip(kNameBoxId + n));
}

QString CDataEditDlg::GetControlTip(int controlId) const {
  QString tip;
  if (controlId >= kTextBoxId && controlId < kTextBoxId + textCount_)
    tip = textBoxes_[static_cast<std::size_t>(controlId - kTextBoxId)].TipText;
  else if (controlId >= kNameBoxId && controlId < kNameBoxId + nameCount_)
    tip = nameBoxes_[static_cast<std::size_t>(controlId - kNameBoxId)].TipText;
  return tip.size() >= kTooltipLimit ? QString() : tip;
}

void CDataEditDlg::accept() {
  if (kind_ < kDataKindCount && mgr_) {
    auto note = [this](int stored) {
      if (stored == 1) WriteResult = 1;
    };
    for (int n = 0; n < comboCount_; ++n) {
      CGameEditComboBoxDef& combo = Combo(n);
      int value = 0;
      const bool selected = combo.SelectedValue(value);
      if (combo.Changed && combo.IsBound()) {
        combo.Changed = false;
        if (selected) note(WriteBoundValue(combo, *mgr_, value));
      }
      ComboResult[static_cast<std::size_t>(n)] = selected ? value : 0;
      ComboResultValid[static_cast<std::size_t>(n)] = selected;
    }
    for (int n = 0; n < textCount_; ++n) {
      CGameEditTextBoxDef& box = TextBox(n);
      if (box.IsModified() && box.IsBound()) {
        box.SetModified(false);
        note(box.WriteBack(*mgr_));
      }
    }
    for (int n = 0; n < checkCount_; ++n) {
      CGameEditCheckBoxDef& check = Check(n);
      if (check.Changed && check.IsBound()) {
        check.Changed = false;
        const int state = check.CheckState();
        if (state == 0 || state == 1) note(WriteBoundValue(check, *mgr_, state));
      }
    }
    for (int n = 0; n < nameCount_; ++n) note(NameBox(n).WriteBack(*mgr_));
  }
  CAlignDlg::accept();
}

void CDataEditDlg::EndWithoutWriting(int writeResult) {
  WriteResult = writeResult;
  CAlignDlg::accept();
}

}  // namespace drennik
