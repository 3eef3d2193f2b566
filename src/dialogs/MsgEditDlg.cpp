/*
 * Builds the viewer again on each opening: a list on the left, a caption and a read-only text box
 * to its right, and OK/Cancel below. It then reads the texts of the battlefield given to Setup and
 * adds one label per text to the list. The list's row-change signal decodes the selected text into
 * the box.
 */
#include "dialogs/MsgEditDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace drennik {

namespace {
constexpr int kListCharacters = 12;
constexpr int kListExtraWidth = 27;
constexpr int kListExtraHeight = 288;
constexpr int kTextLines = 23;
constexpr int kTextCharacters = 50;
}  // namespace

CMsgEditDlg::CMsgEditDlg(QWidget* parent) : CAlignDlg(kTemplateId, parent) {}

void CMsgEditDlg::Setup(CGameDataMgr* mgr, int battlefield) {
  mgr_ = mgr;
  battlefield_ = battlefield;
}

void CMsgEditDlg::OnInitDialog() {
  ResetLayout();
  // The widgets from an earlier opening are deleted first, so each opening holds exactly one set.
  // The old signal connection goes with the old list and is made again below.
  delete list_;
  delete label_;
  delete text_;

  // The list at the cursor; the label to its right; the text under the
  // label, beside the list.
  list_ = new QListWidget(this);
  const int listWidth = layout_.CharWidth * kListCharacters + kListExtraWidth;
  PlaceControl(list_, layout_.CursorX, layout_.CursorY, listWidth, layout_.RowHeight + kListExtraHeight);
  layout_.CursorX += listWidth + layout_.ColumnGap;
  label_ = new QLabel(this);
  AddLabel(QStringLiteral("文本"), label_);
  NewRow();
  layout_.CursorX += listWidth + layout_.ColumnGap;
  text_ = new QPlainTextEdit(this);
  AddTextEdit(kTextLines, text_, kTextCharacters);
  NewRow();
  text_->setReadOnly(true);
  PlaceOkCancel();
  setWindowTitle(QStringLiteral("查看战场讯息和对话"));

  texts_ = mgr_ ? ReadBattlefieldTexts(battlefield_) : BattlefieldTexts{};
  for (std::size_t i = 0; i < texts_.size(); ++i) list_->addItem(QString::fromStdU16String(BattlefieldTextLabel(texts_, i)));
  // OK is enabled only when a manager was set and the battlefield has at least one text.
  OkButton()->setEnabled(mgr_ && texts_.size() > 0);
  connect(list_, &QListWidget::currentRowChanged, this, &CMsgEditDlg::ShowSelected);
  list_->setFocus();
}

void CMsgEditDlg::ShowSelected() {
  const int s = list_->currentRow();
  // Row -1 (nothing selected, or an empty list) clears the box instead of indexing texts_.
  if (s < 0 || static_cast<std::size_t>(s) >= texts_.size()) {
    text_->clear();
    return;
  }
  text_->setPlainText(QString::fromStdU16String(DecodeBattlefieldText(texts_.at(static_cast<std::size_t>(s)))));
}

}  // namespace drennik
