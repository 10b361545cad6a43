#pragma once
// The application's resources: its strings, icon 128 and bitmap 146.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <string_view>

namespace quillon::app {

inline constexpr char kAppName[] = "Quillon";
// Shown in the window title; independent of the file version.
inline constexpr char kVersionText[] = "15.0729";
inline constexpr char kTitleFormat[] = "ZT 7410C Demo Kit  Ver:%s";

inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;  // system command of the About entry
// The window menu's settings entries (system commands, low four bits 0).
inline constexpr unsigned IDM_SAVE_SETTINGS = 0x0200;
inline constexpr unsigned IDM_LOAD_SETTINGS = 0x0210;

// The string with the identifier; empty when there is none.
QString LoadResourceString(unsigned id);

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
