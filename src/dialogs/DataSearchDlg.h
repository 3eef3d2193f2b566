// The search dialog: which shown column, what text, and three options, kept
// separately for every record kind for as long as the window lives.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "dialogs/AlignDlg.h"
#include "model/DataKinds.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace drennik {

struct SearchSettings {
  QString Text;
  int Column = 0;  // display position of the searched column
  bool FindAll = false;
  bool Exact = false;
  bool InSelection = false;
  bool Stored = false;
};

class CDataSearchDlg final : public CAlignDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 102;
  static constexpr int kMaxText = 40;

  explicit CDataSearchDlg(QWidget* parent = nullptr);

  // What the next opening searches: the kind, its header texts by FieldId,
  // the shown FieldIds in display order.
  void Setup(int kind, std::vector<QString> headers, std::vector<std::int32_t> shownOrder);
  bool HasSearchKind() const { return searchKind_ < kDataKindCount; }
  const SearchSettings& Settings(int kind) const { return settings_[static_cast<std::size_t>(kind)]; }

  QComboBox* Category() const { return category_; }
  QLineEdit* TextBox() const { return text_; }
  QCheckBox* FindAllBox() const { return findAll_; }
  QCheckBox* FuzzyBox() const { return fuzzy_; }
  QCheckBox* InSelectionBox() const { return inSelection_; }

  void accept() override;

 protected:
  void OnInitDialog() override;

 private:
  void DeleteControls();

  std::array<SearchSettings, kDataKindCount> settings_{};
  int searchKind_ = kDataKindCount;
  std::vector<QString> headers_;
  std::vector<std::int32_t> order_;
  QLabel* categoryLabel_ = nullptr;
  QComboBox* category_ = nullptr;
  QLabel* textLabel_ = nullptr;
  QLineEdit* text_ = nullptr;
  QCheckBox* findAll_ = nullptr;
  QCheckBox* fuzzy_ = nullptr;
  QCheckBox* inSelection_ = nullptr;
};

}  // namespace drennik
