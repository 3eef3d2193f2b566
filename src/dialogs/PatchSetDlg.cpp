/*
 * Builds one check box per item kept by Setup, naming each box by its number counted from 16384.
 * On OK, each box's state is copied back into the states as 1 or 0.
 */
#include "dialogs/PatchSetDlg.h"

#include <QCheckBox>

namespace drennik {

CPatchSetDlg::CPatchSetDlg(QWidget* parent) : CAlignDlg(kTemplateId, parent) {}

void CPatchSetDlg::Setup(std::vector<QString> texts, std::vector<std::uint32_t> commands,
                         std::vector<std::uint8_t> states) {
  // All three lists are cut to the shortest of them and to 100 items: 3 texts, 5 commands and 4
  // states keep 3 items.
  const std::size_t n = std::min<std::size_t>({texts.size(), commands.size(), states.size(), kMaxItems});
  texts.resize(n);
  commands.resize(n);
  states.resize(n);
  texts_ = std::move(texts);
  commands_ = std::move(commands);
  states_ = std::move(states);
}

void CPatchSetDlg::OnInitDialog() {
  ResetLayout();
  for (QCheckBox* box : boxes_) delete box;
  boxes_.clear();
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    auto* box = new QCheckBox(this);
    box->setObjectName(QString::number(kFirstBoxId + static_cast<int>(i)));
    AddCheckBox(texts_[i], box);
    box->setChecked(states_[i] != 0);
    boxes_.push_back(box);
    if (i % 5 == 4) NewRow();  // five to a row
  }
  // Ends an unfinished last row. With 7 items the row breaks after the fifth box and then here
  // after the seventh; with 10 items no extra break is needed.
  if (texts_.size() % 5 != 0) NewRow();
  PlaceOkCancel();
  setWindowTitle(QStringLiteral("补丁设置"));
}

void CPatchSetDlg::accept() {
  for (std::size_t i = 0; i < boxes_.size() && i < states_.size(); ++i) states_[i] = boxes_[i]->isChecked() ? 1 : 0;
  CAlignDlg::accept();
}

}  // namespace drennik
