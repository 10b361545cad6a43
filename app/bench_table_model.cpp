/*
 * Serves a copy of the bench's rows to a Qt view, one table row for each BenchRow. Updates arrive
 * as a whole reset or as a list of changed positions, and the second turns into the first when the
 * row counts differ.
 */
#include "app/bench_table_model.h"

namespace quillon::app {

void BenchTableModel::ShowAll(const std::vector<BenchRow>& rows) {
  // A reset makes the view forget its selection and current cell, so a caller that wants to keep
  // them saves them before and restores them after.
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

void BenchTableModel::ShowChanged(const std::vector<BenchRow>& rows, const std::vector<std::size_t>& changed) {
  // Equal counts don't reveal a new order, so moved rows have to go through ShowAll.
  if (rows.size() != rows_.size()) return ShowAll(rows);
  for (const std::size_t row : changed) {
    if (row >= rows.size()) continue;
    // Stored before the signal, because views read data() in answer to it.
    rows_[row] = rows[row];
    const int at = static_cast<int>(row);
    emit dataChanged(index(at, 0), index(at, kColumnCount - 1));
  }
}

int BenchTableModel::RowOf(const std::string& key) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

int BenchTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a flat table.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BenchTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant BenchTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const BenchRow& row = rows_[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(CellText(row, column));
    case Qt::ToolTipRole:
      // A long reason may not fit its cell.
      return column == kColumnState ? QString::fromStdString(StateText(row)) : QVariant();
    case Qt::AccessibleTextRole:
      // The row's first cell speaks for the row, as a list's item does.
      return column == kColumnIndex ? QString::fromStdString(RowAccessibleName(row)) : QVariant();
    case Qt::TextAlignmentRole:
      return column == kColumnIndex || column == kColumnTrim ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                             : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case kPercentRole:
      // The -1 keeps the progress delegate from drawing a bar in other columns.
      return column == kColumnState ? row.percent : -1;
    default:
      return {};
  }
}

QVariant BenchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return QString::fromStdString(ColumnTitle(section));
}

}  // namespace quillon::app
