#include "app/dialog/dialog_font.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "app/dialog/dialog_units.h"

namespace quillon::app {
namespace {

QString TextOf(const ControlTemplate& control) {
  return QString::fromUtf8(control.text.data(), static_cast<qsizetype>(control.text.size()));
}

// Sans families whose shapes come close to the template's, widest last:
// the first one in which everything fits wins.
const QStringList& FallbackFamilies() {
  static const QStringList families = {
      QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
      QStringLiteral("Arimo"),                QStringLiteral("Arial"),
      QStringLiteral("DejaVu Sans"),          QStringLiteral("DejaVu Sans Condensed"),
      QStringLiteral("Liberation Sans Narrow"),
  };
  return families;
}

QFont MakeFont(const QString& family, qreal pointSize) {
  QFont font(family);
  font.setPointSizeF(pointSize);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

int RequiredTextWidth(const ControlTemplate& control, const QFont& font) {
  const QString text = TextOf(control);
  if (text.isEmpty()) return 0;
  const QFontMetrics metrics(font);
  // What must not be cut off is the ink of the text, drawn from the origin.
  const QRect ink = metrics.boundingRect(text);
  const int inkRight = ink.x() + ink.width();
  QStyle* style = QApplication::style();
  const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
  switch (control.kind) {
    case ControlKind::Static:
      return inkRight;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::GroupBox:
      // Centred inside the frame.
      return ink.width() + 2 * frame;
    case ControlKind::AutoRadioButton: {
      // The label starts after the indicator and its spacing.
      QRadioButton probe(text);
      probe.setFont(font);
      probe.resize(1000, 100);
      QStyleOptionButton option;
      option.initFrom(&probe);
      option.text = text;
      const QRect label = style->subElementRect(QStyle::SE_RadioButtonContents, &option, &probe);
      return label.x() + inkRight;
    }
    default:
      return 0;  // texts that are not shown (up-down controls)
  }
}

int TemplateOverflow(const DialogTemplate& dialog, const QFont& font) {
  const BaseUnits base = DialogBaseUnits(font);
  const QFontMetrics metrics(font);
  int overflow = 0;
  for (const ControlTemplate& control : dialog.controls) {
    overflow += std::max(0, RequiredTextWidth(control, font) - DialogX(control.w, base));
    const bool showsText = control.kind == ControlKind::Static || control.kind == ControlKind::AutoRadioButton ||
                           control.kind == ControlKind::PushButton || control.kind == ControlKind::DefPushButton;
    if (showsText && !control.text.empty()) overflow += std::max(0, metrics.height() - DialogY(control.h, base));
  }
  return overflow;
}

bool TemplateFits(const DialogTemplate& dialog, const QFont& font) { return TemplateOverflow(dialog, font) == 0; }

QFont DialogFont(const DialogTemplate& dialog) {
  static QHash<QString, QFont> chosen;  // by template and style
  const QString key = QString::number(dialog.id) + QLatin1Char('/') + QApplication::style()->name();
  if (auto it = chosen.constFind(key); it != chosen.constEnd()) return *it;

  const QString face = QString::fromUtf8(dialog.fontFace.data(), static_cast<qsizetype>(dialog.fontFace.size()));
  // The template's face as the font system resolves it (itself, or the
  // substitute the machine names for it), then the fallbacks present.
  // A family the machine lacks resolves to some other installed sans font,
  // which is tried like any other.
  QStringList families{face};
  families << FallbackFamilies();

  // Largest size first: a smaller size of a close face beats clipped
  // text. Where nothing fits, the one that clips least.
  QFont result = MakeFont(face, dialog.pointSize);
  int least = TemplateOverflow(dialog, result);
  for (qreal size = dialog.pointSize; size >= dialog.pointSize * 0.75 && least > 0; size -= 0.25) {
    for (const QString& family : families) {
      const QFont candidate = MakeFont(family, size);
      const int overflow = TemplateOverflow(dialog, candidate);
      if (overflow < least) {
        result = candidate;
        least = overflow;
        if (least == 0) break;
      }
    }
  }
  chosen.insert(key, result);
  return result;
}

}  // namespace quillon::app
