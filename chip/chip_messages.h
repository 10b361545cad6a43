#pragma once
// What the chip operations tell the user, word for word.

namespace quillon {

inline constexpr const char* kPowerOffMessage = "Turn Device Power ON first !";
inline constexpr const char* kVerifyFailedMessage = "Read data not equal Program data!";
inline constexpr const char* kNoInternalCapMessage = "Device has no 'C' suffix\r\n for internal CAP.";

}  // namespace quillon
