/*
 * Runs one kit's session in order: load the driver's entry points, open the chosen device, start
 * the link, and later shut it down and give the device back. Each step returns an outcome whose
 * notices carry the text for the user, and Open merges them, stopping at the first failure. The
 * flags started_, closed_ and released_ are set once and never cleared, so a Kit serves one
 * session and opening again takes a new object.
 */
#include "chip/kit.h"

#include <utility>
#include <vector>

#include "link/open_failure.h"
#include "link/printable_text.h"

namespace quillon {

WaitCursor& Kit::NoCursor() {
  static NoWaitCursor none;  // stateless: shared by every kit
  return none;
}

// Delegates first, while driver still holds the pointer, and only then takes ownership; the driver
// object itself does not move, so driver_ stays valid. owned_ is the first member and so is
// destroyed last, after the layers that use the driver.
Kit::Kit(std::unique_ptr<Driver> driver, Clock& clock, WaitCursor& cursor) : Kit(*driver, clock, cursor) {
  owned_ = std::move(driver);
}

// Members are built in the order the class declares them, and each layer is handed the one before,
// so binding_, pins_, frames_ and chip_ must keep that order in the header.
Kit::Kit(Driver& driver, Clock& clock, WaitCursor& cursor)
    : driver_(&driver), clock_(clock), pins_(binding_, clock), frames_(pins_), chip_(pins_, frames_, cursor) {}

Outcome<> Kit::Bind() {
  Outcome<> outcome;
  if (!binding_.LoadD2xx(*driver_, outcome.notices)) outcome.result = Result::NotBound;
  return outcome;
}

namespace {

// "0 and 1", "0, 2 and 5".
template <typename Item, typename Text>
std::string Listed(const std::vector<Item>& items, Text text) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With three items, i = 1 gives a comma and i = 2, where i + 1 equals the size, gives " and ".
    if (i > 0) list += i + 1 == items.size() ? " and " : ", ";
    list += text(items[i]);
  }
  return list;
}

std::string PathOf(const KitEntry& kit) { return kit.usbPath.empty() ? "an unknown USB path" : kit.usbPath; }

// "EMU001 at 1-1, EMU001 at 1-2"
std::string SerialsAndPaths(const KitList& list) {
  std::string text;
  for (const KitEntry& kit : list.kits) {
    if (!text.empty()) text += ", ";
    text += Outside(kit.serial.empty() ? "(no serial number)" : kit.serial) + " at " +
            Outside(PathOf(kit));
  }
  return text.empty() ? "none" : text;
}

}  // namespace

// Fails an open before the driver is asked to open anything, in the same shape as a failed driver
// open, so callers need not tell the two apart.
Outcome<FT_STATUS> Kit::Refused(FT_STATUS status, std::string detail) {
  Outcome<FT_STATUS> outcome;
  outcome.value = status;
  outcome.result = Result::NotOpened;
  outcome.notices.Add(Message{kOpenFailedMessage, std::move(detail)});
  return outcome;
}

Outcome<FT_STATUS> Kit::OpenDevice(const KitSelector& selector) {
  // Kept before anything can fail, since DescribeOpenFailure words its answer by what was asked
  // for.
  selector_ = selector;
  int index = selector.index;
  // A path is found in the list; a serial number is looked for there too,
  // as the driver would open the first of two kits that share it.
  if (selector.ByUsbPath() || (selector.BySerial() && !selector.serialUnique)) {
    const KitList list = driver_->ListKits();
    if (selector.ByUsbPath()) {
      if (!list.available) {
        return Refused(FT_DEVICE_NOT_FOUND, "This driver cannot find a kit by its USB path: it cannot list its kits (" +
                                                list.error + ").");
      }
      const KitEntry* kit = list.FindUsbPath(selector.usbPath);
      if (kit == nullptr) {
        return Refused(FT_DEVICE_NOT_FOUND, "No kit is attached at the USB path " + Outside(selector.usbPath) +
                                                ".\nThe kits attached: " + SerialsAndPaths(list) + ".");
      }
      index = kit->index;
    } else if (const std::vector<const KitEntry*> kits = list.WithSerial(selector.serial); kits.size() > 1) {
      // Only a shared number stops here; with no match or one, the driver is asked and reports its
      // own status.
      return Refused(FT_DEVICE_NOT_OPENED,
                     "The kits with the index " +
                         Listed(kits, [](const KitEntry* kit) { return std::to_string(kit->index); }) +
                         " share the serial number " + Outside(selector.serial) + " (USB paths " +
                         Listed(kits, [](const KitEntry* kit) { return Outside(PathOf(*kit)); }) +
                         ").\nChoose one of them by its index or its USB path.");
    }
  }
  Outcome<FT_STATUS> outcome;
  outcome.value = selector.BySerial() ? binding_.D2xxOpenBySerial(selector.serial, outcome.notices)
                                      : binding_.D2xxOpen(index, outcome.notices);
  opened_ = outcome.value == FT_OK;
  if (outcome.value != FT_OK) {
    outcome.result = Result::NotOpened;
    outcome.notices.Add(Message{kOpenFailedMessage, DescribeOpenFailure(outcome.value)});
  }
  return outcome;
}

std::string Kit::DescribeOpenFailure(FT_STATUS status) {
  // The first kit missing is the driver's to explain (no board, no library).
  const bool chosen = selector_.BySerial() || selector_.index != 0;
  if (status != FT_DEVICE_NOT_FOUND || !chosen) return binding_.DescribeOpenFailure(status);
  const KitList list = driver_->ListKits();
  // A kit another program has open may hide its serial number (D2XX cannot
  // read it then): the likeliest reason none matched.
  if (selector_.BySerial()) {
    for (const KitEntry& kit : list.kits) {
      if (kit.reason != OpenFailureReason::InUse || !kit.serial.empty()) continue;
      return InUseOpenFailureDetail() + "\n\nNo kit shows the serial number " + Outside(selector_.serial) +
             "; the kit with the index " + std::to_string(kit.index) +
             " is open in another program, which hides its serial number.";
    }
  }
  // Serial numbers come from the kits' USB strings and the command line:
  // shown with their control characters escaped.
  std::string text = selector_.BySerial()
                         ? "No kit with the serial number " + Outside(selector_.serial) + " is attached."
                         : "There is no kit with the index " + std::to_string(selector_.index) + ".";
  if (!list.available) return text + "\n(" + list.error + ")";
  text += "\nThe kits attached: " + Outside(list.Serials());
  // size() is unsigned, so an empty list must be kept out of the subtraction; three kits give
  // "index 0 to 2".
  if (!list.kits.empty()) {
    text += " (index 0 to " + std::to_string(list.kits.size() - 1) + ")";
  }
  return text + ".";
}

Outcome<> Kit::StartLink() {
  // Set before the start sequence runs, so that Close shuts the link down even when the start
  // failed part way.
  started_ = true;
  pins_.LinkStart();
  return Conclude(Result::Done, std::monostate{}, pins_.TakeReport());
}

Outcome<> Kit::Open(const KitSelector& selector) {
  Outcome<> outcome = Bind();
  if (!outcome.Succeeded()) return outcome;
  outcome.Absorb(OpenDevice(selector));
  if (!outcome.Succeeded()) return outcome;
  outcome.Absorb(StartLink());
  return outcome;
}

// A second call skips the shutdown but still runs the driver's Finish, as does a Close on a link
// that never started. The report is taken last so that it covers the shutdown.
Outcome<> Kit::Close() {
  if (started_ && !closed_) {
    closed_ = true;
    pins_.LinkShutdown();
  }
  driver_->Finish();
  return Conclude(Result::Done, std::monostate{}, pins_.TakeReport());
}

Outcome<FT_STATUS> Kit::ReleaseDevice() {
  Outcome<FT_STATUS> outcome;
  if (!opened_ || released_) return outcome;
  // Set before the close, so a refused close is not tried again by a later call.
  released_ = true;
  outcome.value = binding_.D2xxClose(outcome.notices);
  if (outcome.value != FT_OK) {
    outcome.result = Result::BusRefused;
    outcome.refusedCalls = 1;
  }
  return outcome;
}

}  // namespace quillon
