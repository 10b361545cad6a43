// Both templates laid out: every control at its place converted from dialog
// units, with its identifier, text, styles and visibility, and no text
// wider than its control. The same binary runs again at doubled scaling.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cstdio>

#include "app/about_dlg.h"
#include "app/app_resources.h"
#include "app/dialog/dialog_font.h"
#include "tests/app/dialog_fixture.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

QString TextOf(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* box = qobject_cast<const QGroupBox*>(control)) return box->title();
  return {};
}

// Whether the ink of the text falls inside the part of the control that
// the style gives its label, measured on the widget itself.
bool TextFits(const QWidget* control) {
  const QString text = TextOf(control);
  if (text.isEmpty()) return true;
  const QRect ink = control->fontMetrics().boundingRect(text);
  QStyle* style = control->style();
  if (auto* radio = qobject_cast<const QRadioButton*>(control)) {
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = text;
    const QRect label = style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    return label.x() + ink.x() + ink.width() <= control->width();
  }
  if (auto* button = qobject_cast<const QPushButton*>(control)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    const QRect label = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return ink.width() <= label.width();
  }
  if (qobject_cast<const QGroupBox*>(control)) {
    return ink.width() + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) <= control->width();
  }
  return ink.x() + ink.width() <= control->contentsRect().width();
}

void CheckLayout(CDialog& dialog) {
  const DialogTemplate& t = dialog.Template();
  const BaseUnits base = dialog.Units();
  std::printf("[ font ] %s %.2fpt, base units %d x %d\n", qPrintable(QFontInfo(dialog.font()).family()),
              dialog.font().pointSizeF(), base.cx, base.cy);
  EXPECT_GT(base.cx, 0);
  EXPECT_GT(base.cy, 0);
  EXPECT_EQ(dialog.size(), QSize(DialogX(t.w, base), DialogY(t.h, base)));
  ASSERT_EQ(dialog.Controls().size(), t.controls.size());

  for (std::size_t row = 0; row < t.controls.size(); ++row) {
    const ControlTemplate& c = t.controls[row];
    const QWidget* control = dialog.Controls()[row];
    SCOPED_TRACE(testing::Message() << "row " << row + 1 << " id " << c.id);
    const QRect place = MapDialogRect(c.x, c.y, c.w, c.h, base);
    EXPECT_EQ(control->pos(), place.topLeft());
    if (c.kind == ControlKind::Bitmap) {
      EXPECT_EQ(control->size(), QSize(118, 106));  // the bitmap's own size
    } else if (c.kind == ControlKind::Icon) {
      EXPECT_EQ(control->size(), QSize(32, 32));
    } else {
      EXPECT_EQ(control->size(), place.size());
    }
    if (c.id != kNoId) {
      EXPECT_EQ(control->objectName(), QString::number(c.id));
      EXPECT_EQ(dialog.GetDlgItem(c.id), control);
      EXPECT_EQ(dialog.GetDlgCtrlID(control), c.id);
    }
    const bool shownText = c.kind != ControlKind::Edit && c.kind != ControlKind::UpDown &&
                           c.kind != ControlKind::Bitmap && c.kind != ControlKind::Icon;
    if (shownText) {
      EXPECT_EQ(TextOf(control).toStdString(), std::string(c.text));
    }
    EXPECT_EQ(control->property("groupStart").toBool(), (c.styles & kGroup) != 0);
    EXPECT_EQ(control->isHidden(), (c.styles & kHidden) != 0);
    EXPECT_EQ((control->focusPolicy() & Qt::TabFocus) != 0, (c.styles & kTabStop) != 0);

    // Nothing clipped: the text fits across, and a line of it fits down.
    EXPECT_TRUE(TextFits(control)) << TextOf(control).toStdString() << " in " << control->width() << " px";
    if (shownText && !c.text.empty() && c.kind != ControlKind::GroupBox) {
      EXPECT_LE(control->fontMetrics().height(), control->height());
    }
    // Screen readers get every control's text, or a name for it.
    if (shownText && !c.text.empty()) {
      EXPECT_FALSE(TextOf(control).isEmpty());
    }
  }
}

using Layout = DialogFixture;

TEST_F(Layout, MainWindowTemplate) {
  Start();
  CheckLayout(*dlg);
}

TEST_F(Layout, AboutBoxTemplate) {
  CAboutDlg about;
  about.Create();
  CheckLayout(about);
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About Quillon"));
  auto* ok = qobject_cast<QPushButton*>(about.GetDlgItem(IDOK));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(about.focusWidget(), ok);
}

TEST_F(Layout, DialogFontIsTheTemplatesOrAFallbackThatFits) {
  Start();
  const QFont font = dlg->font();
  EXPECT_TRUE(TemplateFits(MainDialogTemplate(), font));
  EXPECT_EQ(font.weight(), QFont::Normal);
  EXPECT_FALSE(font.italic());
  EXPECT_GE(font.pointSizeF(), 6.0);
  EXPECT_LE(font.pointSizeF(), 8.0);
}

TEST_F(Layout, ScreenReaderNames) {
  Start();
  const std::pair<int, const char*> names[] = {
      {IDC_PART_TYPE, "Part Type:"},  {IDC_COUNTER, "Counter:"},       {IDC_OP_MODE, "Op. Mode:"},
      {IDC_POWER_MODE, "Pwr.Mode:"}, {IDC_TRIP_LEVEL, "Trip Level:"}, {IDC_SPIN_10X, "10X"},
      {IDC_SPIN_1X, "1X"},
  };
  for (const auto& [id, name] : names) EXPECT_EQ(Item(id)->accessibleName(), QString::fromLatin1(name)) << id;
  EXPECT_FALSE(Item(IDC_TRIM_ENTRY)->accessibleName().isEmpty());
  EXPECT_FALSE(Item(IDC_TRIM_READOUT)->accessibleName().isEmpty());
  EXPECT_NE(Item(IDC_TRIM_ENTRY)->accessibleName(), Item(IDC_TRIM_READOUT)->accessibleName());
}

TEST(Units, ConversionRoundsLikeTheDialogManager) {
  const BaseUnits base{6, 13};
  EXPECT_EQ(MapDialogRect(7, 7, 81, 104, base), QRect(11, 11, 122, 169));  // 121.5 and 11.375 round
  EXPECT_EQ(DialogX(333, base), 500);
  EXPECT_EQ(DialogY(194, base), 315);
  EXPECT_EQ(MulDiv(-3, 6, 4), -5);  // halves away from zero
  EXPECT_EQ(MulDiv(5, 13, 8), 8);
}

TEST(Artwork, IconAndBitmapAsTheResourcesDescribeThem) {
  for (int size : {32, 16}) {
    const QImage icon = MainIconImage(size);
    EXPECT_EQ(icon.size(), QSize(size, size));
    EXPECT_LE(icon.colorCount(), 16);
    // Dark blue field, white characters.
    EXPECT_EQ(icon.pixelColor(0, 0), QColor(0, 0, 128));
  }
  const QImage picture = KitPictureImage();
  EXPECT_EQ(picture.size(), QSize(118, 106));
  EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
  EXPECT_EQ(picture.colorCount(), 256);
  EXPECT_EQ(picture.pixelColor(1, 1), QColor(192, 192, 192));       // grey field
  const QColor panel = picture.pixelColor(100, 12);                  // blue panel
  EXPECT_GT(panel.blue(), panel.red() + 60);
  const QImage sharp = KitPictureImage(2.0);
  EXPECT_EQ(sharp.size(), QSize(236, 212));
  EXPECT_EQ(sharp.deviceIndependentSize().toSize(), QSize(118, 106));
}

}  // namespace
}  // namespace quillon::test
