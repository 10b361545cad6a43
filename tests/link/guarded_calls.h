#pragma once
// The five guarded calls of the binding as a table: the entry point each
// forwards to, its message when that entry point is unbound, and a call
// with ordinary arguments.

#include <array>
#include <functional>
#include <vector>

#include "link/d2xx_binding.h"
#include "link/notices.h"

namespace quillon::test {

struct GuardedCall {
  const char* entry;
  int index;  // position in kEntryPointNames
  const char* unboundMessage;
  std::function<FT_STATUS(D2xxBinding&, Notices&)> call;
};

inline const std::vector<GuardedCall>& GuardedCalls() {
  static const std::vector<GuardedCall> calls = {
      {"FT_Open", 2, "FT_Open is not valid!", [](D2xxBinding& d, Notices& n) { return d.D2xxOpen(0, n); }},
      {"FT_Write", 0, "FT_Write is not valid!",
       [](D2xxBinding& d, Notices& n) {
         UCHAR byte = 0;
         DWORD written = 0;
         return d.D2xxWrite(&byte, 1, &written, n);
       }},
      {"FT_Purge", 7, "FT_Purge is not valid!", [](D2xxBinding& d, Notices& n) { return d.D2xxPurge(FT_PURGE_RX, n); }},
      {"FT_SetBitMode", 8, "FT_SetBitMode is not valid!",
       [](D2xxBinding& d, Notices& n) { return d.D2xxSetBitMode(0xF7, 0xFF, n); }},
      {"FT_GetBitMode", 9, "FT_GetBitMode is not valid!",
       [](D2xxBinding& d, Notices& n) {
         UCHAR pins = 0;
         return d.D2xxGetBitMode(&pins, n);
       }},
  };
  return calls;
}

// Which of the ten entry points the binding holds, in resolution order.
inline std::array<bool, 10> Bound(const D2xxBinding& binding) {
  const EntryPoints& b = binding.Entries();
  return {bool(b.FT_Write),       bool(b.FT_Read),  bool(b.FT_Open),         bool(b.FT_OpenEx),
          bool(b.FT_ListDevices), bool(b.FT_Close), bool(b.FT_ResetDevice), bool(b.FT_Purge),
          bool(b.FT_SetBitMode),  bool(b.FT_GetBitMode)};
}

// What a guarded call on an unbound entry point notes: its message, once.
inline Notices Unbound(const GuardedCall& g) {
  Notices notices;
  notices.Add(g.unboundMessage);
  return notices;
}

}  // namespace quillon::test
