#pragma once
// Shared by the fuzz targets. A broken invariant says which and aborts, so
// libFuzzer keeps the input as a finding and the corpus replay test fails.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define FUZZ_CHECK(condition)                                                                 \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

namespace quillon::fuzz {

// The input cut at each zero byte: one string per piece, at most maxPieces
// (the last keeps any further zero bytes).
inline std::vector<std::string> SplitAtZeros(const std::uint8_t* data, std::size_t size, std::size_t maxPieces) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && pieces.size() < maxPieces) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(static_cast<char>(data[i]));
    }
  }
  return pieces;
}

}  // namespace quillon::fuzz
