#include "app/bench_choice_groups.h"

#include <QGridLayout>
#include <QRadioButton>
#include <QRect>
#include <vector>

#include "panel/dialog_template.h"

namespace quillon::app {
namespace {

QRect Place(const ControlTemplate& control) { return {control.x, control.y, control.w, control.h}; }

const ControlTemplate* ControlWithId(int id) {
  for (const ControlTemplate& control : MainDialogTemplate().controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// The panel's title of the group a radio button sits in: the smallest
// group box around it.
QString GroupTitleAround(const ControlTemplate& radio) {
  const ControlTemplate* best = nullptr;
  for (const ControlTemplate& control : MainDialogTemplate().controls) {
    if (control.kind != ControlKind::GroupBox || !Place(control).contains(Place(radio).topLeft())) continue;
    if (best == nullptr || control.w * control.h < best->w * best->h) best = &control;
  }
  return best != nullptr ? QString::fromUtf8(best->text.data(), static_cast<int>(best->text.size())) : QString();
}

// How many buttons a column of the group holds: the counter's seven in two
// columns as on the panel, the others in one.
constexpr int kFirstIds[] = {IDC_COUNTER_1, IDC_ASTABLE, IDC_MICRO_POWER, IDC_STD_TRIP};
constexpr int kRowsPerColumn[] = {4, 2, 2, 2};

}  // namespace

BenchChoiceGroups::BenchChoiceGroups(QWidget* parent) {
  for (std::size_t g = 0; g < boxes_.size(); ++g) {
    const std::vector<int> ids = RadioGroupIds(MainDialogTemplate(), kFirstIds[g]);
    auto* box = new QGroupBox(GroupTitleAround(*ControlWithId(kFirstIds[g])), parent);
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::string_view text = ControlWithId(ids[i])->text;
      auto* button = new QRadioButton(QString::fromUtf8(text.data(), static_cast<int>(text.size())), box);
      button->setChecked(i == 0);  // the panel's default: the first of each group
      group->addButton(button, static_cast<int>(i));
      const int at = static_cast<int>(i);
      grid->addWidget(button, at % kRowsPerColumn[g], at / kRowsPerColumn[g]);
    }
    grid->setRowStretch(kRowsPerColumn[g], 1);
    boxes_[g] = box;
    groups_[g] = group;
  }
}

ProgramChoice BenchChoiceGroups::Choice() const {
  // Each group's buttons are in the order of the chip's values (chip/config_register.h).
  ProgramChoice choice;
  choice.counter = static_cast<Counter>(groups_[0]->checkedId());
  choice.mode = static_cast<OpMode>(groups_[1]->checkedId());
  choice.power = static_cast<PowerMode>(groups_[2]->checkedId());
  choice.trip = static_cast<TripLevels>(groups_[3]->checkedId());
  return choice;
}

}  // namespace quillon::app
