#pragma once
// quillonctl list: the kits the driver can reach, for people (a table) or
// for programs (one JSON object per kit and line).
//
//   index  serial    usb path  description  driver   state
//   0      FT3ABC12  1-4       DLP-USB245M  libftdi  reachable
//   1      CLONE001  1-5.1     DLP-USB245M  libftdi  reachable; serial number shared with index 2: ...
//   2      CLONE001  1-5.2     DLP-USB245M  libftdi  not reachable: The kit is attached, but ...; serial ...
//
//   {"index":0,"serial":"FT3ABC12","usb_path":"1-4","serial_shared_with":[],
//    "description":"DLP-USB245M","driver":"libftdi","reachable":true,"why_not":null}

#include <string>

#include "link/kit_list.h"

namespace quillon::cli {

std::string FormatKitListText(const KitList& list);
std::string FormatKitListJson(const KitList& list);

}  // namespace quillon::cli
