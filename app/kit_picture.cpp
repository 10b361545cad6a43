// Bitmap 146, drawn rather than stored: a grey field, a blue panel with
// rounded corners carrying a white logo (a triangular mark and lettering),
// and below it "ZT7410C" over "Demo Kit" in black.

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "app/app_resources.h"

namespace quillon::app {
namespace {

constexpr QRgb kGrey = qRgb(192, 192, 192);
constexpr QRgb kPanel = qRgb(24, 64, 176);
constexpr QRgb kPanelEdge = qRgb(0, 0, 96);

void AddRamp(QList<QRgb>& palette, QRgb from, QRgb to, int steps) {
  for (int i = 0; i < steps; ++i) {
    auto mix = [&](int a, int b) { return a + (b - a) * i / (steps - 1); };
    palette << qRgb(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)), mix(qBlue(from), qBlue(to)));
  }
}

QList<QRgb> KitPalette() {
  QList<QRgb> palette;
  AddRamp(palette, kGrey, qRgb(0, 0, 0), 64);      // black text on grey
  AddRamp(palette, kPanel, qRgb(255, 255, 255), 64);  // white logo on blue
  AddRamp(palette, kPanelEdge, kPanel, 32);
  AddRamp(palette, kPanelEdge, kGrey, 32);
  palette.resize(256, qRgb(0, 0, 0));
  return palette;
}

}  // namespace

QImage KitPictureImage(qreal devicePixelRatio) {
  constexpr int kWidth = 118;
  constexpr int kHeight = 106;
  const qreal scale = devicePixelRatio > 1.0 ? devicePixelRatio : 1.0;
  QImage image(qRound(kWidth * scale), qRound(kHeight * scale), QImage::Format_RGB32);
  image.fill(QColor(kGrey));

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.scale(scale, scale);

  // The blue panel.
  painter.setPen(QPen(QColor(kPanelEdge), 1));
  painter.setBrush(QColor(kPanel));
  painter.drawRoundedRect(QRectF(6.5, 6.5, 105, 44), 8, 8);

  // The logo: a triangular mark followed by the maker's lettering.
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  QPainterPath mark;
  mark.moveTo(15, 40);
  mark.lineTo(26, 16);
  mark.lineTo(37, 40);
  mark.closeSubpath();
  mark.moveTo(21, 36);
  mark.lineTo(26, 25);
  mark.lineTo(31, 36);
  mark.closeSubpath();
  painter.drawPath(mark);

  QFont lettering(QStringLiteral("DejaVu Sans"));
  lettering.setPixelSize(15);
  lettering.setBold(true);
  lettering.setItalic(true);
  painter.setFont(lettering);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(40, 6, 70, 44), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Brindle"));

  // Two centred lines of black text.
  QFont caption(QStringLiteral("DejaVu Sans"));
  caption.setPixelSize(15);
  caption.setBold(true);
  painter.setFont(caption);
  painter.setPen(Qt::black);
  painter.drawText(QRectF(0, 56, kWidth, 22), Qt::AlignCenter, QStringLiteral("ZT7410C"));
  caption.setPixelSize(14);
  caption.setBold(false);
  painter.setFont(caption);
  painter.drawText(QRectF(0, 78, kWidth, 22), Qt::AlignCenter, QStringLiteral("Demo Kit"));
  painter.end();

  // 8 bits per pixel with a palette, as the bitmap is kept: the picture's
  // own colours and the blends between them that smooth edges make.
  QImage indexed = image.convertToFormat(QImage::Format_Indexed8, KitPalette(), Qt::ThresholdDither);
  indexed.setDevicePixelRatio(scale);
  return indexed;
}

}  // namespace quillon::app
