// Everything the editor asks the user or hands to the desktop goes through
// this interface: message boxes, file and folder pickers, opening a help
// file. The program uses the Qt implementation; tests script the answers.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace drennik {

class Prompter {
 public:
  enum class Icon { Error, Warning, Information, Question };
  enum class Answer { Ok, Yes, No, Save, Discard, Cancel };

  virtual ~Prompter() = default;
  // A message with an OK button (or Yes and No when yesNo is set).
  virtual Answer Message(const QString& text, Icon icon, bool yesNo = false) = 0;
  // Save, Discard or Cancel.
  virtual Answer AskSaveDiscardCancel(const QString& text) = 0;
  virtual std::optional<QString> OpenFile(const QString& filter, int& filterIndex) = 0;
  virtual std::optional<QString> SaveFile(const QString& filter) = 0;
  virtual std::optional<QString> PickFolder(const QString& title) = 0;
  virtual void OpenDocument(const QString& path) = 0;
};

// Message boxes captioned "DrennikEditor", Qt's file dialogs, the desktop's
// default application for documents.
class QtPrompter final : public Prompter {
 public:
  explicit QtPrompter(QWidget* owner) : owner_(owner) {}
  Answer Message(const QString& text, Icon icon, bool yesNo) override;
  Answer AskSaveDiscardCancel(const QString& text) override;
  std::optional<QString> OpenFile(const QString& filter, int& filterIndex) override;
  std::optional<QString> SaveFile(const QString& filter) override;
  std::optional<QString> PickFolder(const QString& title) override;
  void OpenDocument(const QString& path) override;

 private:
  QWidget* owner_;
};

}  // namespace drennik
