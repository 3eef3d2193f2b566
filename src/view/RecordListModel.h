// The record list's rows, as the table view sees them. The texts are not
// stored by Qt: the model answers every visible cell from the cell text
// cache (pointers into the data manager's text arena and the label tables),
// so scrolling formats nothing. Sorting reorders the rows by integer keys
// kept beside the texts, never by comparing texts.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace drennik {

class RecordListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Starts a new list: n columns with these headers, room for R records.
  void Begin(const QStringList& headers, std::uint32_t recordCount);
  // Adds a row (cache row = its position at insertion); returns its cache row.
  std::uint32_t AddRow(std::uint32_t recordNumber);
  void SetCell(std::uint32_t cacheRow, int column, std::int32_t key, const char16_t* text);
  void End();
  // Empties the list completely (no columns, no rows, no caches).
  void Clear();

  bool HasCaches() const { return !keys_.empty(); }
  int ColumnsShown() const { return n_; }
  // Cache row of a displayed row, and the record number of a cache row.
  std::uint32_t CacheRow(int displayRow) const { return order_[static_cast<std::size_t>(displayRow)]; }
  std::uint32_t RecordOfCacheRow(std::uint32_t cacheRow) const;
  std::uint32_t RecordOfRow(int displayRow) const { return RecordOfCacheRow(CacheRow(displayRow)); }
  const char16_t* Text(std::uint32_t cacheRow, int column) const;
  std::int32_t Key(std::uint32_t cacheRow, int column) const;
  // Tells the table that a row's cells changed.
  void RowChanged(int displayRow);

  // Header click on column c: first descending, then ascending, alternating.
  // A key of -1 counts as larger than every other key.
  void SortByColumn(int column);

 private:
  std::size_t KeyIndex(std::uint32_t cacheRow, int column) const {
    return 1 + static_cast<std::size_t>(cacheRow) * (static_cast<std::size_t>(n_) + 1) + static_cast<std::size_t>(column);
  }

  int n_ = 0;
  QStringList headers_;
  std::vector<std::int32_t> keys_;          // entry 0 = n, then per row: n keys and the record number
  std::vector<const char16_t*> texts_;      // n per row
  std::vector<int> sortDirections_;         // per column: 0 unsorted, 1 ascending, 2 descending
  std::vector<std::uint32_t> order_;        // display row -> cache row
};

}  // namespace drennik
