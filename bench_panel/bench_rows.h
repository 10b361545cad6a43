#pragma once
// The bench window's table: one row per kit the driver lists, what the
// chip holds and how the kit's last action went. Every window (Qt, Win32,
// the tests) shows the same cells, in the same words, in the same order.

#include <optional>
#include <string>
#include <vector>

namespace quillon {

// Where a kit's last action stands.
enum class KitPhase {
  Idle,         // listed, nothing asked of it yet
  Waiting,      // its action is to begin
  Reading,
  Programming,  // with a percentage
  Verifying,
  BackingUp,
  Read,         // read: the cells say what it holds
  Verified,     // programmed (or compared) and read back alike
  Differs,      // the chip differs from what was programmed or compared with
  BackedUp,
  Failed,       // with the reason
  Stopped,      // Stop came before the action ended
};

struct BenchRow {
  std::string key;       // the row's identity: the USB path (or serial#index without one)
  int index = 0;         // the driver's kit number
  std::string serial;    // as listed: outside text, shown escaped
  std::string usbPath;
  std::string part;      // "ZT7410" or "ZT7410C"; empty until read
  std::optional<int> config;  // configuration bits 0-6, as last read or programmed
  std::optional<int> trim;    // -127..127 on a ZT7410C
  KitPhase phase = KitPhase::Idle;
  std::string reason;    // Failed, Differs, Stopped: why, one line
  int percent = -1;      // Programming: 0..100; -1: no progress to show
  bool sharedSerial = false;  // another listed kit has the same serial number
  bool inUse = false;         // another program has the kit open
  std::string backup;         // BackedUp: the file written
};

// The columns, in the order the table shows them.
enum BenchColumn : int {
  kColumnIndex,
  kColumnSerial,
  kColumnUsbPath,
  kColumnPart,
  kColumnCounter,
  kColumnMode,
  kColumnPower,
  kColumnTrip,
  kColumnTrim,
  kColumnState,
  kColumnCount,
};

// "#", "Serial", "USB Path", "Part", "Counter", "Mode", "Power", "Trip", "Trim", "State".
std::string ColumnTitle(int column);
// A cell as shown: control characters of outside text escaped; a shared
// serial number marked "QSIM0001 (shared)".
std::string CellText(const BenchRow& row, int column);
// The state in words: "waiting", "reading", "programming 40%", "verified",
// "differs: counter 1K, chip 10K", "failed: REASON", "in use by another program".
std::string StateText(const BenchRow& row);
// What a screen reader says of the row: "QSIM0003, ZT7410C, verified".
std::string RowAccessibleName(const BenchRow& row);
// Whether a sorts before b by column (numbers as numbers; ties by index).
bool RowLess(const BenchRow& a, const BenchRow& b, int column);

}  // namespace quillon
