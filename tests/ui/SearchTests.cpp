// Search in the record list: the dialog's per-kind settings and how matches
// select rows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "EditorFixture.h"
#include "app/CommandIds.h"
#include "app/MainWindow.h"
#include "dialogs/DataSearchDlg.h"
#include "model/ArchiveTables.h"
#include "view/GameEditorView.h"
#include "view/RecordListModel.h"

namespace drennik::test {
namespace {

// Each test opens the fixture's save and starts from the generals list.
class SearchTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    View().OpenSaveFile(save);
    ASSERT_EQ(View().CurrentKind(), GeneralsKind);
  }
  CDataSearchDlg& Dialog() { return *View().SearchDialog(); }

  // Opens the search, lets `fill` set the controls, presses OK.
  void Search(const std::function<void(CDataSearchDlg&)>& fill) {
    // The timer is queued before kFind opens the modal dialog. So fill and the OK press run while
    // the dialog is up, and Search returns once the search has run.
    QTimer::singleShot(0, &Dialog(), [this, fill] {
      fill(Dialog());
      Dialog().OkButton()->click();
    });
    frame->Command(cmd::kFind);
  }
  std::vector<int> Selected() { return View().GetSelectedItems(); }
  void Select(std::initializer_list<int> rows) {
    // Replaces the selection with whole rows, independent of any search.
    View().Table()->clearSelection();
    for (int r : rows)
      View().Table()->selectionModel()->select(Model().index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Rows whose cell in `column` contains `text`.
  std::vector<int> RowsContaining(int column, const QString& text) {
    // Works out the expected matches straight from the model's display text, using substring
    // matching.
    std::vector<int> rows;
    for (int r = 0; r < Model().rowCount(); ++r)
      if (Model().data(Model().index(r, column), Qt::DisplayRole).toString().contains(text)) rows.push_back(r);
    return rows;
  }

};

TEST_F(SearchTest, FirstSearchPreselectsTheNameColumnAndFuzzyMatching) {
  QTimer::singleShot(0, &Dialog(), [this] {
    // On the first open of the dialog, the defaults are checked before anything is set.
    EXPECT_EQ(Dialog().Category()->currentIndex(), 1) << "姓名 is the second shown column";
    EXPECT_EQ(Dialog().Category()->currentText(), QStringLiteral("姓名"));
    EXPECT_TRUE(Dialog().FuzzyBox()->isChecked());
    EXPECT_FALSE(Dialog().FindAllBox()->isChecked());
    EXPECT_EQ(Dialog().TextBox()->maxLength(), 40);
    EXPECT_EQ(Dialog().windowTitle(), QStringLiteral("查找"));
    Dialog().CancelButton()->click();
  });
  frame->Command(cmd::kFind);
}

TEST_F(SearchTest, FirstMatchOnlyOrAllMatches) {
  const int life = 2;  // "体力"
  // The same index serves as the model column and the combo index, which assumes the combo lists
  // the shown columns in order.
  const std::vector<int> threes = RowsContaining(life, QStringLiteral("3"));
  ASSERT_GT(threes.size(), 2u);
  // These rows are selected beforehand. With in-selection off they do not limit the search, and
  // the result replaces them.
  Select({0, 1, 2, 3});
  Search([&](CDataSearchDlg& d) {
    d.Category()->setCurrentIndex(life);
    d.TextBox()->setText(QStringLiteral("3"));
  });
  // Without find-all, only the first matching row is selected.
  EXPECT_EQ(Selected(), std::vector<int>{threes.front()});
  Search([&](CDataSearchDlg& d) {
    // Reopening keeps the text of the last accepted search. Only find-all changes, so every row
    // containing 3 gets selected.
    EXPECT_EQ(d.TextBox()->text(), QStringLiteral("3")) << "the settings of the last OK";
    d.FindAllBox()->setChecked(true);
  });
  EXPECT_EQ(Selected(), threes);
}

TEST_F(SearchTest, ExactMatchingComparesWholeCells) {
  const int number = 0;  // "序号": record numbers 0, 1, 2, ... 12 ...
  Search([&](CDataSearchDlg& d) {
    d.Category()->setCurrentIndex(number);
    d.TextBox()->setText(QStringLiteral("12"));
    d.FuzzyBox()->setChecked(false);
    d.FindAllBox()->setChecked(true);
  });
  ASSERT_EQ(Selected().size(), 1u);
  // The record number is compared rather than the row. With exact matching only the cell reading
  // exactly 12 matches, not cells such as 112.
  EXPECT_EQ(Model().RecordOfRow(Selected().front()), 12u);
  Search([&](CDataSearchDlg& d) {
    d.TextBox()->setText(QStringLiteral("1"));
    d.FuzzyBox()->setChecked(true);
  });
  // Fuzzy matching on 1 matches every number containing that digit.
  EXPECT_GT(Selected().size(), 5u) << "1, 10..19, 21, ...";
}

TEST_F(SearchTest, InSelectionLooksOnlyAmongTheSelectedRows) {
  Select({2, 3, 4, 5});
  Search([&](CDataSearchDlg& d) {
    d.Category()->setCurrentIndex(1);
    d.TextBox()->setText(QStringLiteral("赵云"));  // row 0, outside the selection
    d.InSelectionBox()->setChecked(true);
  });
  // With in-selection on and no match, a message goes through the prompter.
  EXPECT_EQ(prompter.LastMessage(), QStringLiteral("未找到搜索项"));
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5})) << "the selection is left as it was";
  View().Table()->clearSelection();
  // The empty fill keeps the last settings, in-selection included. With nothing selected the whole
  // list is searched, and row 0 is found.
  Search([](CDataSearchDlg&) {});  // nothing selected: the whole list is searched
  EXPECT_EQ(Selected(), std::vector<int>{0});
}

TEST_F(SearchTest, EachKindKeepsItsOwnSettings) {
  Search([](CDataSearchDlg& d) { d.TextBox()->setText(QStringLiteral("关羽")); });
  // Switching to the bodyguards kind should show that kind's own empty settings.
  frame->Command(cmd::kShowBodyguards);
  QTimer::singleShot(0, &Dialog(), [this] {
    EXPECT_EQ(Dialog().TextBox()->text(), QString());
    Dialog().CancelButton()->click();
  });
  frame->Command(cmd::kFind);
  // Returning to generals brings back the text entered for that kind.
  frame->Command(cmd::kShowGenerals);
  QTimer::singleShot(0, &Dialog(), [this] {
    EXPECT_EQ(Dialog().TextBox()->text(), QStringLiteral("关羽"));
    Dialog().CancelButton()->click();
  });
  frame->Command(cmd::kFind);
}

}  // namespace
}  // namespace drennik::test
