/*
 * Paints a cell as a progress bar when the model gives a percentage for it, and leaves the cell to
 * the base class when that number is negative.
 */
#include "app/bench_progress_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include "app/bench_table_model.h"

namespace quillon::app {

void BenchProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  // A model that doesn't know this role returns an invalid variant, which converts to 0 and would
  // show an empty bar; "no bar" therefore needs an explicit negative number.
  const int percent = index.data(BenchTableModel::kPercentRole).toInt();
  if (percent < 0) return QStyledItemDelegate::paint(painter, option, index);

  // The cell's background (selection included), then the bar inside it.
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  // Without this the words would be drawn twice, by the item and again by the bar.
  cell.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

  QStyleOptionProgressBar bar;
  if (widget != nullptr) bar.initFrom(widget);
  bar.state |= QStyle::State_Horizontal;
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.minimum = 0;
  bar.maximum = 100;
  bar.progress = percent;
  bar.text = index.data(Qt::DisplayRole).toString();
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}

}  // namespace quillon::app
