#pragma once
// The application's pictures: icon 128 and bitmap 146 (its texts and
// commands are the panel's: panel/panel_resources.h).

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <string_view>

#include "panel/panel_resources.h"

namespace quillon::app {

// Icon 128 in its two images, 32 x 32 and 16 x 16, 16 colours each.
QIcon LoadMainIcon();
QImage MainIconImage(int size);

// Bitmap 146: the kit's picture, 118 x 106 pixels, 8 bits per pixel with a
// 256-entry palette. With a device pixel ratio above 1 it is drawn at that
// resolution, at the same size on screen.
QImage KitPictureImage(qreal devicePixelRatio = 1.0);

// A picture named the template's way: "#146" (bitmap) or "#128" (icon).
QPixmap LoadPictureResource(std::string_view name, qreal devicePixelRatio);

}  // namespace quillon::app
