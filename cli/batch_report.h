#pragma once
// The batch's records for programs: JSON Lines (one object per kit and
// line) or CSV (a header line, then one line per kit). Missing values are
// null in JSON and empty in CSV.
//
//   {"index":0,"serial":"QSIM0001","part":"ZT7410C",
//    "before":{"config":128,"trim":0},"programmed":{"config":42,"trim":null},
//    "read_back":{"config":170,"trim":null},"verified":true,"exit_code":0,
//    "failed_step":null,"error":null,"seconds":0.412}

#include <string>

#include "cli/kit_record.h"
#include "cli/steps.h"

namespace quillon::cli {

std::string FormatJsonLine(const KitRecord& record);  // ends with a newline
std::string CsvHeader();                              // ends with a newline
std::string FormatCsvLine(const KitRecord& record);   // ends with a newline

}  // namespace quillon::cli
