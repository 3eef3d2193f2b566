/*
 * Implements the Prompter interface with Qt. Every dialog runs modally, is parented to owner_, and
 * message boxes carry the same caption. Each Qt result is mapped back to a Prompter::Answer, or to
 * an optional path that is empty when the user cancels or picks nothing. Callers therefore never
 * see Qt button codes or empty strings.
 */
#include "view/Prompter.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace drennik {

namespace {
const QString kCaption = QStringLiteral("DrennikEditor");

// Every enumerator is handled in the switch; the NoIcon return is reached only for a value outside
// the enum.
QMessageBox::Icon ToQt(Prompter::Icon icon) {
  switch (icon) {
    case Prompter::Icon::Error: return QMessageBox::Critical;
    case Prompter::Icon::Warning: return QMessageBox::Warning;
    case Prompter::Icon::Information: return QMessageBox::Information;
    case Prompter::Icon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}
}  // namespace

Prompter::Answer QtPrompter::Message(const QString& text, Icon icon, bool yesNo) {
  QMessageBox box(ToQt(icon), kCaption, text, yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, owner_);
  const int r = box.exec();
  // With only an OK button the answer is Ok however the box was closed, so callers of a plain
  // message need not inspect it.
  if (!yesNo) return Answer::Ok;
  return r == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Prompter::Answer QtPrompter::AskSaveDiscardCancel(const QString& text) {
  QMessageBox box(QMessageBox::Question, kCaption, text, QMessageBox::NoButton, owner_);
  QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  // Escape and the window's close button both count as the cancel button. Any outcome other than a
  // click on save or discard falls through to Cancel.
  box.exec();
  if (box.clickedButton() == save) return Answer::Save;
  if (box.clickedButton() == discard) return Answer::Discard;
  return Answer::Cancel;
}

std::optional<QString> QtPrompter::OpenFile(const QString& filter, int& filterIndex) {
  QFileDialog dialog(owner_);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(QStringLiteral("dat"));
  // ExistingFile lets the dialog accept only a file that already exists.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  filterIndex = 1;  // there is one filter
  return dialog.selectedFiles().first();
}

std::optional<QString> QtPrompter::SaveFile(const QString& filter) {
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(QStringLiteral("dat"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> QtPrompter::PickFolder(const QString& title) {
  // getExistingDirectory returns an empty string when cancelled, which becomes nullopt here.
  const QString dir = QFileDialog::getExistingDirectory(owner_, title);
  if (dir.isEmpty()) return std::nullopt;
  return dir;
}

void QtPrompter::OpenDocument(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace drennik
