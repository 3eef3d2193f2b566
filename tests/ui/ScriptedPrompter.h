// A prompter for tests: records every message and answers from a script.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "view/Prompter.h"

namespace drennik::test {

// Every prompt is logged to messages. Replies come from queues the test fills before running the
// code under test.
class ScriptedPrompter final : public Prompter {
 public:
  struct Shown {
    QString text;
    Icon icon;
  };

  Answer Message(const QString& text, Icon icon, bool yesNo) override {
    messages.push_back({text, icon});
    // Plain messages answer Ok without taking a scripted answer. Yes/no questions take the next
    // queued answer, or No when the queue is empty.
    if (!yesNo) return Answer::Ok;
    return Next(Answer::No);
  }
  Answer AskSaveDiscardCancel(const QString& text) override {
    messages.push_back({text, Icon::Question});
    // With no answer queued, the save/discard/cancel question answers Cancel.
    return Next(Answer::Cancel);
  }
  std::optional<QString> OpenFile(const QString&, int& filterIndex) override {
    // The filter index is always reported as 1.
    filterIndex = 1;
    return NextPath();
  }
  std::optional<QString> SaveFile(const QString&) override { return NextPath(); }
  std::optional<QString> PickFolder(const QString&) override { return NextPath(); }
  void OpenDocument(const QString& path) override { opened.push_back(path); }

  // Queues.
  std::deque<Answer> answers;
  std::deque<QString> paths;  // an empty path answers as Cancel
  // What was shown.
  std::vector<Shown> messages;
  std::vector<QString> opened;

  QString LastMessage() const { return messages.empty() ? QString() : messages.back().text; }

 private:
  Answer Next(Answer fallback) {
    if (answers.empty()) return fallback;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<QString> NextPath() {
    if (paths.empty()) return std::nullopt;
    const QString p = paths.front();
    paths.pop_front();
    // An empty queued path is used up and reported as no choice, the same as a cancel.
    if (p.isEmpty()) return std::nullopt;
    return p;
  }
};

}  // namespace drennik::test
