#include "app/dialog/dialog_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>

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
  QStyle* style = QApplication::style();
  switch (control.kind) {
    case ControlKind::Static:
      return metrics.horizontalAdvance(text);
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      // The label is drawn inside the button's frame.
      const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
      return metrics.horizontalAdvance(text) + 2 * frame;
    }
    case ControlKind::AutoRadioButton: {
      QRadioButton probe(text);
      probe.setFont(font);
      return probe.sizeHint().width();
    }
    case ControlKind::GroupBox:
      // The caption sits on the frame, clear of its corners.
      return metrics.horizontalAdvance(text) + 4 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    default:
      return 0;  // texts that are not shown (up-down controls)
  }
}

bool TemplateFits(const DialogTemplate& dialog, const QFont& font) {
  const BaseUnits base = DialogBaseUnits(font);
  const QFontMetrics metrics(font);
  for (const ControlTemplate& control : dialog.controls) {
    if (RequiredTextWidth(control, font) > DialogX(control.w, base)) return false;
    const bool showsText = control.kind == ControlKind::Static || control.kind == ControlKind::AutoRadioButton ||
                           control.kind == ControlKind::PushButton || control.kind == ControlKind::DefPushButton;
    if (showsText && !control.text.empty() && metrics.height() > DialogY(control.h, base)) return false;
  }
  return true;
}

QFont DialogFont(const DialogTemplate& dialog) {
  static QHash<QString, QFont> chosen;  // by template and style
  const QString key = QString::number(dialog.id) + QLatin1Char('/') + QApplication::style()->name();
  if (auto it = chosen.constFind(key); it != chosen.constEnd()) return *it;

  const QString face = QString::fromUtf8(dialog.fontFace.data(), static_cast<qsizetype>(dialog.fontFace.size()));
  // The template's face as the font system resolves it (itself, or the
  // substitute the machine names for it), then the fallbacks present.
  QStringList families{face};
  const QStringList installed = QFontDatabase::families();
  for (const QString& family : FallbackFamilies()) {
    if (installed.contains(family, Qt::CaseInsensitive)) families << family;
  }

  QFont result = MakeFont(face, dialog.pointSize);
  bool found = false;
  // Largest size first: a smaller size of a close face beats nothing.
  for (qreal size = dialog.pointSize; size >= dialog.pointSize * 0.75 && !found; size -= 0.25) {
    for (const QString& family : families) {
      QFont candidate = MakeFont(family, size);
      if (TemplateFits(dialog, candidate)) {
        result = candidate;
        found = true;
        break;
      }
    }
  }
  chosen.insert(key, result);
  return result;
}

}  // namespace quillon::app
