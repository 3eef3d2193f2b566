// The battlefield text viewer: the messages and dialogue lines of the chosen
// battlefield in a list, the selected one as readable text beside it.
// Nothing here is edited or written back.
#pragma once

#include "dialogs/AlignDlg.h"
#include "sources/BattlefieldText.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace drennik {

class CGameDataMgr;

class CMsgEditDlg final : public CAlignDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 138;

  explicit CMsgEditDlg(QWidget* parent = nullptr);

  // Null manager: no battlefield (the list stays empty, OK disabled).
  void Setup(CGameDataMgr* mgr, int battlefield);

  QListWidget* List() const { return list_; }
  QPlainTextEdit* Text() const { return text_; }
  const BattlefieldTexts& Texts() const { return texts_; }

 protected:
  void OnInitDialog() override;

 private:
  void ShowSelected();

  CGameDataMgr* mgr_ = nullptr;
  int battlefield_ = -1;
  BattlefieldTexts texts_;
  QListWidget* list_ = nullptr;
  QLabel* label_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
};

}  // namespace drennik
