// CHeaderOrderDlg: the general check-list dialog. It shows a caption, one
// check box item per text and OK/Cancel; the check states come from and go
// back to an array of flags the caller owns (1 = checked). The column
// settings ("列表框显示项目设置") and the MOV and ATK package settings
// ("MOV和ATK项目设置") both use it.
//
// The list is built anew every time the dialog opens; OK writes every item's
// state into the flags, Cancel leaves them untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QString>

#include "dialogs/AlignDlg.h"

class QListWidget;

namespace drennik {

class CHeaderOrderDlg : public CAlignDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 137;

  explicit CHeaderOrderDlg(QWidget* parent = nullptr);
  ~CHeaderOrderDlg() override;

  // What the next opening shows: the caption, count items (texts beyond
  // `items` are empty) and their check states flags[0..count-1]. The flags
  // must stay valid until the dialog has closed.
  void Setup(const QString& caption, std::vector<QString> items, std::uint8_t* flags, std::size_t count);

  // The check list of the current opening; null before the first.
  QListWidget* List() const { return list_; }

  // Writes the check states into the flags and closes with OK.
  void accept() override;

 protected:
  void OnInitDialog() override;

 private:
  QString caption_;
  std::vector<QString> items_;
  std::uint8_t* flags_ = nullptr;
  std::size_t count_ = 0;
  QListWidget* list_ = nullptr;
};

}  // namespace drennik
