// The colour rule as the panel answers it: light-cyan edit boxes with black
// text, light-green device buttons, the window's defaults elsewhere; the
// trim panel that follows HasInternalCap at every request; the brushes
// that go with the window.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/panel/panel_fixture.h"

namespace quillon::test {
namespace {

using Colours = DriverPanel;

const Rgb kBlack{0, 0, 0};
const Rgb kCyan{128, 255, 255};
const Rgb kGreen{180, 255, 180};

struct ColourCase {
  CtlColor kind;
  int id;
  ColourAnswer answer;
};

TEST_F(Colours, EachKindAndControlGetsItsAnswer) {
  Start();
  const ColourAnswer edit{kBlack, std::nullopt, BkMode::Transparent, kCyan};
  const ColourAnswer none{};
  const ColourCase cases[] = {
      {CtlColor::Edit, IDC_PART_TYPE, edit},
      {CtlColor::Edit, IDC_TRIP_LEVEL, edit},
      {CtlColor::Edit, IDC_TRIM_ENTRY, edit},
      {CtlColor::Edit, IDC_TRIM_READOUT, edit},
      {CtlColor::Btn, IDC_READ_DEVICE, {kBlack, kBlack, BkMode::Transparent, kGreen}},
      {CtlColor::Btn, IDC_PROGRAM_DEVICE, {kBlack, Rgb{20, 20, 255}, BkMode::Transparent, kGreen}},
      {CtlColor::Btn, IDC_NEG_PULSE, none},
      {CtlColor::Btn, IDC_TRIM_PROGRAM, none},
      {CtlColor::Static, IDC_READ_DEVICE, none},  // by kind first: a static request gets nothing
      {CtlColor::Static, IDC_COUNTER_1, none},
      {CtlColor::Static, IDC_LABEL_10X, none},
      {CtlColor::Static, kNoId, none},
      {CtlColor::Dlg, 0, none},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << ", control " << c.id);
    EXPECT_EQ(panel->OnCtlColor(c.kind, c.id), c.answer);
  }

  // Once the window has gone the brushes are released: the rest of the
  // answer stays, the brush is the window's own again.
  panel->PostNcDestroy();
  EXPECT_FALSE(panel->Brushes.edit.has_value());
  EXPECT_FALSE(panel->Brushes.deviceButton.has_value());
  EXPECT_EQ(panel->OnCtlColor(CtlColor::Edit, IDC_COUNTER),
            (ColourAnswer{kBlack, std::nullopt, BkMode::Transparent, std::nullopt}));
}

TEST_F(Colours, TheTrimPanelFollowsHasInternalCapAtAnyRequestInItsOrder) {
  Start();
  // Whatever the request, the rule shows or hides the twelve.
  for (CtlColor kind : {CtlColor::Dlg, CtlColor::Edit, CtlColor::Btn, CtlColor::Static}) {
    panel->HasInternalCap = true;
    panel->OnCtlColor(kind, IDC_NEG_PULSE);
    for (int id : kTrimPanel) EXPECT_TRUE(window.Shown(id)) << id;
    panel->HasInternalCap = false;
    panel->OnCtlColor(kind, IDC_PART_TYPE);
    for (int id : kTrimPanel) EXPECT_FALSE(window.Shown(id)) << id;
  }
  // The "Trim Capacitor" frame is not part of the panel; Update never shows.
  EXPECT_TRUE(window.Shown(IDC_PART_TYPE));
  EXPECT_FALSE(window.Shown(IDC_UPDATE));
  // One request handles them in this order.
  window.visibilityCalls.clear();
  panel->OnCtlColor(CtlColor::Edit, IDC_COUNTER);
  EXPECT_EQ(window.visibilityCalls,
            (std::vector<int>{1043, 1051, 1050, 1049, 1044, 1045, 1048, 1046, 1047, 1063, 1062, 1064}));
}

}  // namespace
}  // namespace quillon::test
