#include "bench_panel/bench_rows.h"

#include <array>
#include <tuple>

#include "link/printable_text.h"
#include "session/report.h"

namespace quillon {
namespace {

constexpr std::array<const char*, kColumnCount> kTitles = {
    "#", "Serial", "USB Path", "Part", "Counter", "Mode", "Power", "Trip", "Trim", "State",
};

std::string Phrase(KitPhase phase) {
  switch (phase) {
    case KitPhase::Idle: return "";
    case KitPhase::Waiting: return "waiting";
    case KitPhase::Reading: return "reading";
    case KitPhase::Programming: return "programming";
    case KitPhase::Verifying: return "verifying";
    case KitPhase::BackingUp: return "backing up";
    case KitPhase::Read: return "read";
    case KitPhase::Verified: return "verified";
    case KitPhase::Differs: return "differs";
    case KitPhase::BackedUp: return "backed up";
    case KitPhase::Failed: return "failed";
    case KitPhase::Stopped: return "stopped";
  }
  return "";
}

}  // namespace

std::string ColumnTitle(int column) {
  return column >= 0 && column < kColumnCount ? kTitles[static_cast<std::size_t>(column)] : "";
}

std::string CellText(const BenchRow& row, int column) {
  const DecodedConfig decoded = DecodedOf(row.config);
  switch (column) {
    case kColumnIndex: return std::to_string(row.index);
    case kColumnSerial: return PrintableText(row.serial) + (row.sharedSerial ? " (shared)" : "");
    case kColumnUsbPath: return PrintableText(row.usbPath);
    case kColumnPart: return row.part;
    case kColumnCounter: return decoded.counter;
    case kColumnMode: return decoded.mode;
    case kColumnPower: return decoded.power;
    case kColumnTrip: return decoded.trip;
    case kColumnTrim: return row.trim ? std::to_string(*row.trim) : "";
    case kColumnState: return StateText(row);
    default: return "";
  }
}

std::string StateText(const BenchRow& row) {
  std::string text = Phrase(row.phase);
  if (row.phase == KitPhase::Programming && row.percent >= 0) text += " " + std::to_string(row.percent) + "%";
  if (!row.reason.empty()) text += (text.empty() ? "" : ": ") + ShownLine(row.reason);
  if (row.inUse && (row.phase == KitPhase::Idle || row.phase == KitPhase::Waiting)) {
    text = "in use by another program";
  }
  return text;
}

std::string RowAccessibleName(const BenchRow& row) {
  std::string name = CellText(row, kColumnSerial);
  if (name.empty()) name = "kit " + std::to_string(row.index);
  if (!row.part.empty()) name += ", " + row.part;
  const std::string state = StateText(row);
  return state.empty() ? name : name + ", " + state;
}

bool RowLess(const BenchRow& a, const BenchRow& b, int column) {
  switch (column) {
    case kColumnIndex: return a.index < b.index;
    case kColumnTrim:
      // Kits without a trim after those with one.
      return std::make_tuple(!a.trim, a.trim.value_or(0), a.index) < std::make_tuple(!b.trim, b.trim.value_or(0), b.index);
    case kColumnState:
      return std::make_tuple(static_cast<int>(a.phase), StateText(a), a.index) <
             std::make_tuple(static_cast<int>(b.phase), StateText(b), b.index);
    default: {
      const std::string left = CellText(a, column), right = CellText(b, column);
      return left != right ? left < right : a.index < b.index;
    }
  }
}

}  // namespace quillon
