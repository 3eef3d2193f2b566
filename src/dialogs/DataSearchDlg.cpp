#include "dialogs/DataSearchDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/LabelTables.h"

namespace drennik {

namespace {
// The column a kind's search starts on until the user picks one.
constexpr std::int32_t kDefaultSearchField[kDataKindCount] = {0, 1, 1, 1, 0, 2, 0, 1, 2, 1, 1, 1,
                                                             1, 2, 2, 1, 2, 1, 1, 1, 1, 1, 1};
}  // namespace

CDataSearchDlg::CDataSearchDlg(QWidget* parent) : CAlignDlg(kTemplateId, parent) {}

void CDataSearchDlg::Setup(int kind, std::vector<QString> headers, std::vector<std::int32_t> shownOrder) {
  searchKind_ = (kind >= 0 && kind < kDataKindCount) ? kind : kDataKindCount;
  headers_ = std::move(headers);
  order_ = std::move(shownOrder);
}

void CDataSearchDlg::DeleteControls() {
  for (QWidget* w : std::initializer_list<QWidget*>{categoryLabel_, category_, textLabel_, text_, findAll_, fuzzy_,
                                                     inSelection_})
    delete w;
  categoryLabel_ = textLabel_ = nullptr;
  category_ = nullptr;
  text_ = nullptr;
  findAll_ = fuzzy_ = inSelection_ = nullptr;
}

void CDataSearchDlg::OnInitDialog() {
  ResetLayout();
  DeleteControls();
  OkButton()->setEnabled(true);
  if (HasSearchKind()) {
    if (!headers_.empty() && !order_.empty()) {
      // The category list: the shown columns in display order, as wide as
      // the widest header.
      categoryLabel_ = new QLabel(this);
      AddLabel(QStringLiteral("类别"), categoryLabel_);
      category_ = new QComboBox(this);
      int widest = 0;
      for (std::int32_t f : order_) {
        const QString h = (f >= 0 && static_cast<std::size_t>(f) < headers_.size()) ? headers_[static_cast<std::size_t>(f)]
                                                                                    : QString();
        category_->addItem(h);
        widest = std::max(widest, static_cast<int>(DisplayLength(reinterpret_cast<const char16_t*>(h.utf16()))) *
                                      layout_.CharWidth);
      }
      category_->setCurrentIndex(0);
      PlaceControl(category_, layout_.CursorX, layout_.CursorY, widest + 27, layout_.RowHeight);
      Advance(widest + 27, layout_.RowHeight, true);
      NewRow();
      textLabel_ = new QLabel(this);
      AddLabel(QStringLiteral("查找内容"), textLabel_);
      text_ = new QLineEdit(this);
      AddTextEdit(1, text_, kMaxText);
      text_->setMaxLength(kMaxText);
      NewRow();
      findAll_ = new QCheckBox(this);
      AddCheckBox(QStringLiteral("查找所有满足条件的项目"), findAll_);
      fuzzy_ = new QCheckBox(this);
      AddCheckBox(QStringLiteral("模糊查找"), fuzzy_);
      inSelection_ = new QCheckBox(this);
      AddCheckBox(QStringLiteral("在选定项中查找"), inSelection_);
      NewRow();
      text_->setFocus();

      SearchSettings& s = settings_[static_cast<std::size_t>(searchKind_)];
      if (!s.Stored) {
        s = SearchSettings{};
        for (std::size_t i = 0; i < order_.size(); ++i)
          if (order_[i] == kDefaultSearchField[searchKind_]) {
            s.Column = static_cast<int>(i);
            break;
          }
      }
      category_->setCurrentIndex(s.Column < category_->count() ? s.Column : 0);
      findAll_->setChecked(s.FindAll);
      fuzzy_->setChecked(!s.Exact);
      inSelection_->setChecked(s.InSelection);
      text_->setText(s.Text);
    } else {
      OkButton()->setEnabled(false);
    }
  }
  PlaceOkCancel();
  setWindowTitle(QStringLiteral("查找"));
}

void CDataSearchDlg::accept() {
  if (HasSearchKind() && category_) {
    SearchSettings& s = settings_[static_cast<std::size_t>(searchKind_)];
    s.Stored = true;
    s.Column = category_->currentIndex();
    s.FindAll = findAll_->isChecked();
    s.Exact = !fuzzy_->isChecked();
    s.InSelection = inSelection_->isChecked();
    s.Text = text_->text();
  }
  CAlignDlg::accept();
}

}  // namespace drennik
