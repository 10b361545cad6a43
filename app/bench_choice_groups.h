#pragma once
// The settings Program All programs when no settings file is given: the
// panel's four groups of radio buttons, with the panel's own titles and
// button texts (panel/dialog_template.cpp) and its defaults checked.

#include <QButtonGroup>
#include <QGroupBox>
#include <array>

#include "bench_panel/bench_panel.h"

namespace quillon::app {

class BenchChoiceGroups {
 public:
  // The boxes are made as children of parent.
  explicit BenchChoiceGroups(QWidget* parent);

  // Counter, operating mode, power, trip levels: the order the panel shows them.
  const std::array<QGroupBox*, 4>& Boxes() const { return boxes_; }
  ProgramChoice Choice() const;

 private:
  std::array<QGroupBox*, 4> boxes_{};
  std::array<QButtonGroup*, 4> groups_{};
};

}  // namespace quillon::app
