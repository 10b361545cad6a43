#include "app/dialog/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <cstdlib>

namespace quillon::app {

BaseUnits DialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Half-up rounding of letters / 52, done the dialog manager's way.
  return BaseUnits{(letters / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  const bool negative = (product < 0) != (c < 0);
  const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -magnitude : magnitude);
}

int DialogX(int units, BaseUnits base) { return MulDiv(units, base.cx, 4); }
int DialogY(int units, BaseUnits base) { return MulDiv(units, base.cy, 8); }

QRect MapDialogRect(int x, int y, int w, int h, BaseUnits base) {
  return QRect(DialogX(x, base), DialogY(y, base), DialogX(w, base), DialogY(h, base));
}

}  // namespace quillon::app
