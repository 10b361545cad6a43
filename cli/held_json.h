#pragma once
// What a chip holds, as every JSON document of quillonctl gives it (a
// step's "before", a batch record's registers): the part, the
// configuration as its 7-bit value with the decoded names beside it, and
// the trim (null on a part without the capacitor).

#include <nlohmann/json.hpp>
#include <optional>

namespace quillon::cli {

// configByte: as read (bit 7 the part) or as programmed (bits 0-6).
nlohmann::ordered_json HeldJson(int configByte, const std::optional<int>& trim);

}  // namespace quillon::cli
