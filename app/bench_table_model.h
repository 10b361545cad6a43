#pragma once
// The bench window's table as a Qt model: a copy of the logic's rows
// (bench_panel/bench_rows.h), each cell in the logic's words. The copy is
// the model's own, so the view never sees the logic's rows half changed.

#include <QAbstractTableModel>
#include <cstddef>
#include <string>
#include <vector>

#include "bench_panel/bench_rows.h"

namespace quillon::app {

class BenchTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The State cell's progress, 0..100, or -1 when there is none to show.
  static constexpr int kPercentRole = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;

  // Rows came, went or moved: every row anew.
  void ShowAll(const std::vector<BenchRow>& rows);
  // Only these rows (positions in rows) changed.
  void ShowChanged(const std::vector<BenchRow>& rows, const std::vector<std::size_t>& changed);

  const std::vector<BenchRow>& Rows() const { return rows_; }
  // The row's place, or -1 when no row has the key.
  int RowOf(const std::string& key) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<BenchRow> rows_;
};

}  // namespace quillon::app
