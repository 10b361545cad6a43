#pragma once
// Dialog units as the Windows dialog manager defines them: a horizontal unit
// is a quarter of the font's average character width (taken over the 52
// letters), a vertical unit an eighth of the font's height.

#include <QFont>
#include <QRect>

namespace quillon::app {

struct BaseUnits {
  int cx = 0;  // average character width, pixels
  int cy = 0;  // character height, pixels
};

BaseUnits DialogBaseUnits(const QFont& font);

// Windows' MulDiv: a * b / c rounded to the nearest integer, halves away
// from zero.
int MulDiv(int a, int b, int c);

int DialogX(int units, BaseUnits base);
int DialogY(int units, BaseUnits base);
QRect MapDialogRect(int x, int y, int w, int h, BaseUnits base);

}  // namespace quillon::app
