/*
 * Turns colours into COLORREFs and into solid brushes cached by colour.
 */
#include "win/native_brushes.h"

namespace quillon::win {

COLORREF ColorOf(const Rgb& colour) {
  return RGB(static_cast<BYTE>(colour.r), static_cast<BYTE>(colour.g), static_cast<BYTE>(colour.b));
}

HBRUSH NativeBrushes::For(const Rgb& colour) {
  // A new colour gets a null entry first; if making its brush fails, the next request tries again.
  HBRUSH& brush = brushes_[{colour.r, colour.g, colour.b}];
  if (brush == nullptr) brush = ::CreateSolidBrush(ColorOf(colour));
  return brush;
}

void NativeBrushes::Release() {
  for (auto& [colour, brush] : brushes_) ::DeleteObject(brush);
  brushes_.clear();
}

}  // namespace quillon::win
