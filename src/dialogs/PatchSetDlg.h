// The patch settings dialog: one check box per memory patch, five to a row;
// OK reads the boxes back into the caller's states.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "dialogs/AlignDlg.h"

class QCheckBox;

namespace drennik {

class CPatchSetDlg final : public CAlignDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 105;
  static constexpr int kMaxItems = 100;
  static constexpr int kFirstBoxId = 16384;

  explicit CPatchSetDlg(QWidget* parent = nullptr);

  // The items: their texts (the menu items' texts), command ids and states
  // (1 = checked). At most 100.
  void Setup(std::vector<QString> texts, std::vector<std::uint32_t> commands, std::vector<std::uint8_t> states);
  const std::vector<std::uint8_t>& States() const { return states_; }
  const std::vector<QCheckBox*>& Boxes() const { return boxes_; }

  void accept() override;

 protected:
  void OnInitDialog() override;

 private:
  std::vector<QString> texts_;
  std::vector<std::uint32_t> commands_;
  std::vector<std::uint8_t> states_;
  std::vector<QCheckBox*> boxes_;
};

}  // namespace drennik
