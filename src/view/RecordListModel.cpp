/*
 * Backs the record list with flat caches filled between Begin and End. For each row, keys_ holds
 * one integer sort key per column followed by the record number, and texts_ holds one text pointer
 * per column. order_ maps each display row to the cache row it came from. Sorting rearranges only
 * order_, so cache rows, keys and texts never move after AddRow.
 */
#include "view/RecordListModel.h"

#include <algorithm>

#include "model/LabelTables.h"

namespace drennik {

int RecordListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : n_; }

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  // Only display text is served. The row is not range-checked here; it relies on the view asking
  // only for rows below rowCount.
  if (role != Qt::DisplayRole || !index.isValid() || index.column() >= n_) return {};
  return QString::fromUtf16(Text(CacheRow(index.row()), index.column()));
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
    return headers_[section];
  if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

void RecordListModel::Begin(const QStringList& headers, std::uint32_t recordCount) {
  beginResetModel();
  headers_ = headers;
  n_ = static_cast<int>(headers.size());
  // keys_ starts as a single entry holding the column count. For example, with 3 columns, cache
  // row 2 has keys at indexes 9 to 11 and its record number at 12, which is KeyIndex(2, 3).
  keys_.assign(1, n_);
  keys_.reserve(1 + (static_cast<std::size_t>(n_) + 1) * recordCount);
  texts_.clear();
  texts_.reserve(static_cast<std::size_t>(n_) * recordCount);
  sortDirections_.assign(static_cast<std::size_t>(n_), 0);
  order_.clear();
  order_.reserve(recordCount);
}

std::uint32_t RecordListModel::AddRow(std::uint32_t recordNumber) {
  const auto row = static_cast<std::uint32_t>(order_.size());
  order_.push_back(row);
  // Keys default to 0 and texts to kEmptyText, so cells that SetCell never touches still sort and
  // display.
  keys_.insert(keys_.end(), static_cast<std::size_t>(n_), 0);
  keys_.push_back(static_cast<std::int32_t>(recordNumber));
  texts_.insert(texts_.end(), static_cast<std::size_t>(n_), kEmptyText);
  return row;
}

void RecordListModel::SetCell(std::uint32_t cacheRow, int column, std::int32_t key, const char16_t* text) {
  keys_[KeyIndex(cacheRow, column)] = key;
  // A null text is stored as kEmptyText, so data() never converts a null pointer.
  texts_[static_cast<std::size_t>(cacheRow) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(column)] =
      text ? text : kEmptyText;
}

void RecordListModel::End() { endResetModel(); }

void RecordListModel::Clear() {
  beginResetModel();
  headers_.clear();
  n_ = 0;
  keys_.clear();
  texts_.clear();
  sortDirections_.clear();
  order_.clear();
  endResetModel();
}

std::uint32_t RecordListModel::RecordOfCacheRow(std::uint32_t cacheRow) const {
  // Column n_ is the slot after the last key, which holds the record number that AddRow stored.
  return static_cast<std::uint32_t>(keys_[KeyIndex(cacheRow, n_)]);
}

const char16_t* RecordListModel::Text(std::uint32_t cacheRow, int column) const {
  return texts_[static_cast<std::size_t>(cacheRow) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(column)];
}

std::int32_t RecordListModel::Key(std::uint32_t cacheRow, int column) const { return keys_[KeyIndex(cacheRow, column)]; }

void RecordListModel::RowChanged(int displayRow) {
  // With no columns, index(displayRow, n_ - 1) would name column -1, so nothing is emitted.
  if (n_ == 0) return;
  emit dataChanged(index(displayRow, 0), index(displayRow, n_ - 1));
}

void RecordListModel::SortByColumn(int column) {
  if (column < 0 || column >= n_ || sortDirections_.empty()) return;
  int& direction = sortDirections_[static_cast<std::size_t>(column)];
  // Each column's first click sorts descending, since 0 is not 2. After that the direction
  // alternates: 2 leads to ascending (1), and 1 leads back to descending.
  const bool descending = direction != 2;
  direction = descending ? 2 : 1;
  // -1 ("none" in the game's data) sorts above every other value.
  auto less = [this, column](std::uint32_t a, std::uint32_t b) {
    const std::int32_t ka = Key(a, column), kb = Key(b, column);
    if (ka == kb) return false;
    // Because -1 is never less than anything, it sorts last ascending and first descending.
    if (ka == -1) return false;
    if (kb == -1) return true;
    return ka < kb;
  };
  emit layoutAboutToBeChanged();
  // Persistent indexes, such as the selection, are recorded as cache rows before the reorder,
  // because display rows change meaning once order_ is sorted.
  const QModelIndexList before = persistentIndexList();
  std::vector<std::uint32_t> cacheRowsBefore;
  for (const QModelIndex& i : before) cacheRowsBefore.push_back(CacheRow(i.row()));
  // stable_sort keeps rows with equal keys in their current display order, so a sort on one column
  // preserves the previous sort among ties.
  if (descending)
    std::stable_sort(order_.begin(), order_.end(), [&less](std::uint32_t a, std::uint32_t b) { return less(b, a); });
  else
    std::stable_sort(order_.begin(), order_.end(), less);
  // Keep the selection on the same records.
  std::vector<int> displayOf(order_.size());
  // displayOf inverts order_. For example, if order_ is {2,0,1}, displayOf becomes {1,2,0}, so
  // cache row 0 now shows at display row 1.
  for (std::size_t r = 0; r < order_.size(); ++r) displayOf[order_[r]] = static_cast<int>(r);
  QModelIndexList after;
  for (int i = 0; i < before.size(); ++i)
    after.push_back(index(displayOf[cacheRowsBefore[static_cast<std::size_t>(i)]], before[i].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

}  // namespace drennik
