/*
 * Supplies the About entry's text and the window title.
 */
#include "panel/panel_resources.h"

#include <cstdio>

namespace quillon {

std::string ResourceString(unsigned id) {
  if (id == IDS_ABOUTBOX) return "&About Quillon...";
  return {};
}

std::string PanelTitle() {
  char title[64];
  // A title beyond 63 characters is cut short, still terminated.
  std::snprintf(title, sizeof title, kTitleFormat, kVersionText);
  return title;
}

}  // namespace quillon
