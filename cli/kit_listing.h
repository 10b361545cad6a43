#pragma once
// quillonctl list: the kits the driver can reach, for people (a table) or
// for programs (one JSON object per kit and line).
//
//   index  serial    description              driver  state
//   0      QSIM0001  DLP-USB245M (simulated)  sim     reachable
//   1      FT3ABC12  DLP-USB245M              libftdi not reachable: The kit is attached, but ...
//
//   {"index":0,"serial":"QSIM0001","description":"DLP-USB245M (simulated)",
//    "driver":"sim","reachable":true,"why_not":null}

#include <string>

#include "link/kit_list.h"

namespace quillon::cli {

std::string FormatKitListText(const KitList& list);
std::string FormatKitListJson(const KitList& list);

}  // namespace quillon::cli
