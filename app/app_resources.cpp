/*
 * Renders the application icon from a compiled-in SVG at the pixel size asked for, reduces it to
 * sixteen colours, and hands out pictures by their template name. The icon loader and the look-up
 * by name share one rendering function, which registers the resources on its first call.
 */
#include "app/app_resources.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QVector>

// The compiled-in resources live in a static library; make sure they are
// registered before the first look-up.
static void InitQuillonResources() { Q_INIT_RESOURCE(resources); }

namespace quillon::app {
namespace {

// The sixteen colours of a classic 4-bit icon.
QVector<QRgb> SixteenColours() {
  return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
          qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
          qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
          qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

}  // namespace

QImage MainIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // The static's initialiser runs once, on the first call, and has to come before the renderer
  // opens the resource path.
  static const bool registered = (InitQuillonResources(), true);
  (void)registered;
  QSvgRenderer renderer(QStringLiteral(":/quillon/quillon.svg"));
  QPainter painter(&image);
  renderer.render(&painter, QRectF(0, 0, size, size));
  painter.end();
  return image.convertToFormat(QImage::Format_Indexed8, SixteenColours(), Qt::ThresholdDither);
}

QIcon LoadMainIcon() {
  QIcon icon;
  for (int size : {32, 16}) icon.addPixmap(QPixmap::fromImage(MainIconImage(size)));
  return icon;
}

QPixmap LoadPictureResource(std::string_view name, qreal devicePixelRatio) {
  if (name == "#146") return QPixmap::fromImage(KitPictureImage(devicePixelRatio));
  // Drawn at 32 x 32 whatever the ratio; only bitmap 146 follows it.
  if (name == "#128") return QPixmap::fromImage(MainIconImage(32));
  return {};
}

}  // namespace quillon::app
