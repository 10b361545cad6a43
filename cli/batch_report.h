#pragma once
// The batch's records for programs: JSON Lines (one object per kit and
// line) or CSV (a header line, then one line per kit). Missing values are
// null in JSON and empty in CSV. The configuration is always its 7-bit
// value (bits 0-6, as programmed; the part is a field of its own) with
// its decoded names beside it.
//
//   {"index":0,"serial":"QSIM0001","usb_path":"1-1","part":"ZT7410C",
//    "before":{"config":0,"counter":"1","mode":"astable","power":"micro","trip":"standard","trim":0},
//    "programmed":{"config":59,"counter":"1K",...,"trim":null},
//    "read_back":{"config":59,...},"verified":true,"exit_code":0,
//    "failed_step":null,"error":null,"seconds":0.412,"time":"2026-12-17T14:30:12Z",
//    "version":"quillonctl 1.0.0","settings_file":null,"backup":null,"dry_run":false,"attempts":1}

#include <string>

#include "cli/kit_record.h"
#include "cli/steps.h"

namespace quillon::cli {

std::string FormatJsonLine(const KitRecord& record);  // ends with a newline
std::string CsvHeader();                              // ends with a newline
std::string FormatCsvLine(const KitRecord& record);   // ends with a newline

}  // namespace quillon::cli
