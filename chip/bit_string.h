#pragma once
// Values in text form: one character per bit, '1' or '0', character i
// holding bit i (least significant first). The frames keep their fields
// and the byte they read in this form.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// The 32-bit pattern of value (two's complement for negatives), 32 chars.
std::string ToBitString(std::int32_t value);

// The integer whose bit i is set where character i is '1'; any other
// character is a clear bit and the empty text gives 0. Characters past
// index 31 have no bit to land in and are ignored.
int FromBitString(std::string_view text);

}  // namespace quillon
