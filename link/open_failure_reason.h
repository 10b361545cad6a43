#pragma once
// Why a kit cannot be opened, as a class of causes: the open-failure detail
// and the kit list both speak of it in the same words.

namespace quillon {

enum class OpenFailureReason {
  None,               // opened, or nothing useful to add
  NoBoard,            // no device with the kit's USB id
  NoPermission,       // found, but this user may not open it
  HeldByOtherDriver,  // found, but the kernel's ftdi_sio (or another driver) holds it
  InUse,              // found, but another program has it open
  LibraryMissing,     // the D2XX library (or its FT_Open) is not there
  D2xxCannotOpen,     // the D2XX library on Linux found the kit, could not open it
  Unexplained,        // a failure without a known way out: the driver's own words
};

}  // namespace quillon
