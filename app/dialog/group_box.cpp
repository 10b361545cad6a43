#include "app/dialog/group_box.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>

namespace quillon::app {
namespace {

constexpr int kCaptionInset = 7;  // caption's distance from the side lines
constexpr int kCaptionGap = 2;    // space between caption and frame line

}  // namespace

GroupBox::GroupBox(const QString& caption, bool centred, QWidget* parent) : QGroupBox(caption, parent) {
  setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

int GroupBox::FrameTop() const { return fontMetrics().height() / 2; }

QRect GroupBox::CaptionRect() const {
  if (title().isEmpty()) return {};
  const QFontMetrics metrics = fontMetrics();
  const int width = std::min(metrics.horizontalAdvance(title()) + 2 * kCaptionGap, this->width() - 2 * kCaptionInset);
  const int left = (alignment() & Qt::AlignHCenter) ? (this->width() - width) / 2 : kCaptionInset;
  return QRect(left, 0, width, metrics.height());
}

void GroupBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect caption = CaptionRect();
  const QRect frame = rect().adjusted(0, FrameTop(), 0, 0);

  painter.save();
  painter.setClipRegion(QRegion(rect()).subtracted(QRegion(caption)));
  qDrawShadeRect(&painter, frame, palette(), /*sunken=*/true, /*lineWidth=*/1, /*midLineWidth=*/0);
  painter.restore();

  if (!caption.isEmpty()) {
    style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(),
                          title(), QPalette::WindowText);
  }
}

}  // namespace quillon::app
