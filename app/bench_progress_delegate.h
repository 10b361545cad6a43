#pragma once
// The bench table's State cell while a kit is programmed: a progress bar
// with the state's words inside it; every other cell as usual.

#include <QStyledItemDelegate>

namespace quillon::app {

class BenchProgressDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace quillon::app
