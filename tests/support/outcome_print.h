#pragma once
// How a failing test shows results, messages and notices: by name and
// text, not as bytes.

#include <ostream>

#include "chip/outcome.h"
#include "link/notices.h"

namespace quillon {

inline const char* ResultName(Result result) {
  switch (result) {
    case Result::Done: return "Done";
    case Result::BusRefused: return "BusRefused";
    case Result::PowerOff: return "PowerOff";
    case Result::VerifyFailed: return "VerifyFailed";
    case Result::NoInternalCap: return "NoInternalCap";
    case Result::NotBound: return "NotBound";
    case Result::NotOpened: return "NotOpened";
    case Result::LinkFailed: return "LinkFailed";
  }
  return "?";
}

inline void PrintTo(Result result, std::ostream* out) { *out << ResultName(result); }

inline void PrintTo(const Message& message, std::ostream* out) {
  *out << '"' << message.text << '"';
  if (!message.detail.empty()) *out << " (detail \"" << message.detail << "\")";
}

inline void PrintTo(const Notice& notice, std::ostream* out) {
  PrintTo(notice.message, out);
  *out << " x" << notice.count;
}

}  // namespace quillon
