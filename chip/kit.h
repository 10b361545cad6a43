#pragma once
// A session with one kit: the chain driver -> binding -> pin driver ->
// frames -> chip operations, owned in one place, with its own state. A
// front end makes one Kit per kit it talks to; every step returns one
// outcome (chip/outcome.h) and nothing in here shows a window or ends the
// process.
//
//   Kit kit(std::move(driver), clock);
//   if (const Outcome<> open = kit.Open(); !open.Succeeded()) { ...open.notices... }
//   const auto read = kit.Chip().ReadDevice();
//   kit.Close();  // supply off, link idle: the front end says when

#include <memory>
#include <string>
#include <utility>

#include "chip/frames.h"
#include "chip/outcome.h"
#include "chip/timer_chip.h"
#include "chip/wait_cursor.h"
#include "link/clock.h"
#include "link/d2xx_binding.h"
#include "link/driver.h"
#include "link/pin_driver.h"

namespace quillon {

// Which kit of the driver's to open: by serial number when one is given
// (the driver's own way: FT_OpenEx for D2XX), by its USB path (found in
// the driver's list, then opened by its index there), else by index (the
// first kit by default). A serial number two kits share opens neither:
// the open fails naming both.
struct KitSelector {
  int index = 0;
  std::string serial;
  std::string usbPath;
  // The caller has listed the kits and no other has this serial number
  // (a batch): the open need not list them again to find out.
  bool serialUnique = false;

  bool BySerial() const { return !serial.empty(); }
  bool ByUsbPath() const { return !usbPath.empty(); }

  static KitSelector WithIndex(int index) {
    KitSelector selector;
    selector.index = index;
    return selector;
  }
  static KitSelector WithSerial(std::string serial) {
    KitSelector selector;
    selector.serial = std::move(serial);
    return selector;
  }
  friend bool operator==(const KitSelector&, const KitSelector&) = default;
};

inline constexpr const char* kOpenFailedMessage = "Error: Could not open a device";

class Kit {
 public:
  // The kit owns its driver (a wrapping driver owns the one it wraps).
  Kit(std::unique_ptr<Driver> driver, Clock& clock, WaitCursor& cursor = NoCursor());
  // The driver stays the caller's, who keeps it alive as long as the kit.
  Kit(Driver& driver, Clock& clock, WaitCursor& cursor = NoCursor());
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  // The three steps of Open, for a front end that goes on after a failed
  // one. Bind: the driver's entry points (NotBound with the binding's
  // message). OpenDevice: FT_Open or FT_OpenEx, its status as the value
  // (NotOpened with "Error: Could not open a device" and, in its detail,
  // why and what to do). StartLink: the link's start sequence.
  Outcome<> Bind();
  Outcome<FT_STATUS> OpenDevice(const KitSelector& selector = {});
  Outcome<> StartLink();

  // All three; stops after the first that does not succeed.
  Outcome<> Open(const KitSelector& selector = {});

  // Shuts the link down once (supply off, lines idle, receive purge) if it
  // was started, then lets the driver write out what it keeps (a trace's
  // end). After a link failure nothing reaches the bus.
  Outcome<> Close();

  // After Close, gives the device back to its driver (FT_Close), for a
  // front end that opens the same kit again in one process (a bench
  // script). The panel and quillonctl keep the device to the end, as the
  // process's end releases it. FT_Close's status is the value; a device
  // that refuses to close (pulled out) is BusRefused.
  Outcome<FT_STATUS> ReleaseDevice();

  // Why an open failed with this status and what to do, from the driver's
  // own account; a serial number, index or USB path no kit has names the
  // kits there are.
  std::string DescribeOpenFailure(FT_STATUS status);

  TimerChip& Chip() { return chip_; }
  Driver& GetDriver() { return *driver_; }
  const D2xxBinding& Binding() const { return binding_; }
  const PinDriver& Pins() const { return pins_; }
  Clock& GetClock() { return clock_; }
  bool LinkFailed() const { return pins_.LinkFailed(); }

  static WaitCursor& NoCursor();

 private:
  // The listed kit the selector names by serial number or path, or why
  // none can be opened (a serial number two kits share, a path none has).
  Outcome<FT_STATUS> Refused(FT_STATUS status, std::string detail);

  std::unique_ptr<Driver> owned_;
  Driver* driver_;
  Clock& clock_;
  D2xxBinding binding_;
  PinDriver pins_;
  Frames frames_;
  TimerChip chip_;
  KitSelector selector_;
  bool opened_ = false;
  bool started_ = false;
  bool closed_ = false;
  bool released_ = false;
};

}  // namespace quillon
