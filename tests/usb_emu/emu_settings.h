#pragma once
// What the emulated bus holds, read from the environment when the first
// libusb context is made (and again on quillon_usb_emu_replug):
//
//   QUILLON_USB_EMU_KITS               SERIAL:PART,... the kits plugged in, in bus
//                                      order; PART is ZT7410 or ZT7410C. Unset: one
//                                      kit "QL000001:ZT7410C"; empty: no kit at all.
//   QUILLON_USB_EMU_PLUG               SERIAL:PART@SECONDS,... kits plugged in that many
//                                      seconds (1.5, 0.25) after the bus was (on the
//                                      steady clock), after those of KITS on the bus;
//                                      listed and reachable from then on.
//   QUILLON_USB_EMU_UNPLUG             SERIAL@SECONDS,... kits (of KITS or PLUG) pulled
//                                      out that many seconds after the bus was plugged
//                                      in: gone from the list, and every request of a
//                                      handle still open fails (LIBUSB_ERROR_NO_DEVICE).
//   QUILLON_USB_EMU_FAIL_AFTER_WRITES  N: the first N bulk OUT transfers reach the
//                                      board, the next one finds it unplugged
//                                      (LIBUSB_ERROR_NO_DEVICE from then on).
//   QUILLON_USB_EMU_STALL_BITMODES     N: the first N set-bit-mode requests stall
//                                      (LIBUSB_ERROR_PIPE), as a refusing chip does.
//   QUILLON_USB_EMU_OPEN_ERROR         ACCESS: libusb_open is denied (no udev rule);
//                                      BUSY: a kernel driver holds the interface and
//                                      cannot be detached (claiming it fails).
//   QUILLON_USB_EMU_TRACE              a file (or "stderr") that gets one line per
//                                      libusb call that reaches a kit.
//   QUILLON_USB_EMU_SHARE_DIR          a folder: the kits' interface claims are shared
//                                      through lock files there, so a kit one process
//                                      has claimed is busy for every other
//                                      (tests/support/shared_claim.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chip/config_register.h"

#include "sim/sim_kit.h"

namespace quillon::usb_emu {

enum class OpenError { None, Access, Busy };

struct KitSetting {
  std::string serial;
  ChipPart part = ChipPart::ZT7410C;
  // When it is plugged in and pulled out, in microseconds from the bus's plug-in.
  std::int64_t plugAtMicros = 0;
  std::optional<std::int64_t> unplugAtMicros;
};

struct EmuSettings {
  std::vector<KitSetting> kits;
  long failAfterWrites = -1;  // -1: never
  long stallBitModes = 0;
  OpenError openError = OpenError::None;
  std::string tracePath;
  std::string shareDir;  // empty: every process has the bus to itself
  std::vector<std::string> problems;  // settings that could not be read, each left out
};

EmuSettings ReadEmuSettings();

}  // namespace quillon::usb_emu
