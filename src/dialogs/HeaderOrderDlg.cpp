#include "dialogs/HeaderOrderDlg.h"

#include <algorithm>
#include <utility>

#include <QListWidget>
#include <QListWidgetItem>

namespace drennik {

namespace {
// The list is 24 characters plus room for the check marks and the scroll bar
// wide, and this much taller than a row.
constexpr int kListCharacters = 24;
constexpr int kListExtraWidth = 27;
constexpr int kListExtraHeight = 288;
}  // namespace

CHeaderOrderDlg::CHeaderOrderDlg(QWidget* parent) : CAlignDlg(kTemplateId, parent) {}

CHeaderOrderDlg::~CHeaderOrderDlg() = default;

void CHeaderOrderDlg::Setup(const QString& caption, std::vector<QString> items, std::uint8_t* flags,
                            std::size_t count) {
  caption_ = caption;
  items_ = std::move(items);
  flags_ = flags;
  count_ = flags ? count : 0;
}

void CHeaderOrderDlg::OnInitDialog() {
  ResetLayout();

  delete list_;
  list_ = new QListWidget(this);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The list's width is left out of RightExtent: the dialog keeps its own
  // width and a wide list reaches beyond it.
  const int width = layout_.CharWidth * kListCharacters + kListExtraWidth;
  const int height = layout_.RowHeight + kListExtraHeight;
  PlaceControl(list_, layout_.CursorX, layout_.CursorY, width, height);
  layout_.RowMax = std::max(layout_.RowMax, height);
  NewRow();

  for (std::size_t i = 0; i < count_; ++i) {
    auto* item = new QListWidgetItem(i < items_.size() ? items_[i] : QString(), list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(flags_[i] == 1 ? Qt::Checked : Qt::Unchecked);
  }

  PlaceOkCancel();
  setWindowTitle(caption_);
  list_->setFocus();
}

void CHeaderOrderDlg::accept() {
  if (list_ && flags_) {
    const std::size_t n = std::min(count_, static_cast<std::size_t>(list_->count()));
    for (std::size_t i = 0; i < n; ++i)
      flags_[i] = list_->item(static_cast<int>(i))->checkState() == Qt::Checked ? 1 : 0;
  }
  CAlignDlg::accept();
}

}  // namespace drennik
