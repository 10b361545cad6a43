#pragma once
// The solid brushes that answer the panel's colour requests: one per
// colour, made when a colour is first asked for and kept until the window
// has gone.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <map>
#include <tuple>

#include "panel/colour_rule.h"

namespace quillon::win {

COLORREF ColorOf(const Rgb& colour);

class NativeBrushes {
 public:
  NativeBrushes() = default;
  NativeBrushes(const NativeBrushes&) = delete;
  NativeBrushes& operator=(const NativeBrushes&) = delete;
  ~NativeBrushes() { Release(); }

  HBRUSH For(const Rgb& colour);
  // Every brush made so far is deleted; later requests make new ones.
  void Release();
  std::size_t Count() const { return brushes_.size(); }

 private:
  std::map<std::tuple<int, int, int>, HBRUSH> brushes_;
};

}  // namespace quillon::win
