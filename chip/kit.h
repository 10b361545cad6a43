#pragma once
// A session with one kit: the chain driver -> binding -> pin driver ->
// frames -> chip operations, owned in one place, with its own state. A
// front end makes one Kit per kit it talks to and asks it for the layer it
// needs; nothing in here shows a window or ends the process.
//
//   Kit kit(std::move(driver), reporter, clock);
//   if (const KitOpen open = kit.Open(); !open.Ok()) { ...open.detail... }
//   kit.Chip().ReadDevice(readout);
//   kit.Close();  // supply off, link idle: the front end says when

#include <memory>
#include <string>

#include "chip/frames.h"
#include "chip/timer_chip.h"
#include "chip/wait_cursor.h"
#include "link/clock.h"
#include "link/d2xx_binding.h"
#include "link/driver.h"
#include "link/pin_driver.h"
#include "link/report.h"

namespace quillon {

// Which kit of the driver's to open.
struct KitSelector {
  int index = 0;
};

// How far Open got, and why it stopped.
struct KitOpen {
  enum class Stage { Bound, NotBound, NotOpened, LinkFailed };
  Stage stage = Stage::Bound;
  FT_STATUS status = FT_OK;  // FT_Open's, for NotOpened
  std::string detail;        // why and what to do, from the driver (NotOpened)
  bool Ok() const { return stage == Stage::Bound; }
};

class Kit {
 public:
  // The kit owns its driver (a wrapping driver owns the one it wraps).
  Kit(std::unique_ptr<Driver> driver, const Reporter& reporter, Clock& clock, WaitCursor& cursor = NoCursor());
  // The driver stays the caller's, who keeps it alive as long as the kit.
  Kit(Driver& driver, const Reporter& reporter, Clock& clock, WaitCursor& cursor = NoCursor());
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  // The three steps of Open, for a front end that shows something between
  // them. Bind: the driver's entry points (the binding's messages on
  // failure). OpenDevice: FT_Open. StartLink: the link's start sequence.
  bool Bind();
  FT_STATUS OpenDevice(const KitSelector& selector = {});
  bool StartLink();

  // All three; stops at the first that fails.
  KitOpen Open(const KitSelector& selector = {});

  // Shuts the link down once (supply off, lines idle, receive purge) if it
  // was started, then lets the driver write out what it keeps (a trace's
  // end). After a link failure nothing reaches the bus.
  void Close();

  Driver& GetDriver() { return *driver_; }
  D2xx& Link() { return d2xx_; }
  PinDriver& Pins() { return pins_; }
  Frames& GetFrames() { return frames_; }
  TimerChip& Chip() { return chip_; }
  Clock& GetClock() { return clock_; }

  bool LinkFailed() const { return pins_.LinkFailed(); }
  const LinkFailure& Failure() const { return pins_.Failure(); }

  static WaitCursor& NoCursor();

 private:
  std::unique_ptr<Driver> owned_;
  Driver* driver_;
  Clock& clock_;
  D2xx d2xx_;
  PinDriver pins_;
  Frames frames_;
  TimerChip chip_;
  bool started_ = false;
  bool closed_ = false;
};

}  // namespace quillon
