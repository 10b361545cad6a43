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

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "link/kept_file.h"

#include "session/kit_record.h"

namespace quillon {

// How a report file holds the records.
enum class ReportFormat { JsonLines, Csv };

// A record's configuration as the reports show it: the 7-bit value and
// its decoded names, each empty when unknown.
struct DecodedConfig {
  std::optional<int> config;
  std::string counter, mode, power, trip;
};
DecodedConfig DecodedOf(const std::optional<int>& byte);

std::string FormatJsonLine(const KitRecord& record);  // ends with a newline
std::string CsvHeader();                              // ends with a newline
std::string FormatCsvLine(const KitRecord& record);   // ends with a newline

// The report as the kits finish: one line each, straight into the new file
// (any thread may add one), the first failure kept. The new file is made
// with the first record (a CSV header goes with it), so that a bench killed
// before any kit finished leaves none.
class ReportWriter {
 public:
  // file: none to write no report.
  ReportWriter(KeptFile* file, ReportFormat format)
      : file_(file), format_(format), headerDue_(format == ReportFormat::Csv) {}
  // A report kept as a log (a production loop, which has no end to wait
  // for): each record appended whole as its kit finishes, so the file can
  // be watched and a kill keeps every finished record. append writes whole
  // lines and says whether they went; whyNot says why they did not. A CSV
  // header goes first when the file was empty.
  struct Appender {
    std::function<bool(const std::string& lines)> append;
    std::function<std::string()> whyNot;
  };
  ReportWriter(Appender appender, ReportFormat format, bool fileWasEmpty)
      : file_(nullptr), appender_(std::move(appender)), format_(format),
        headerDue_(format == ReportFormat::Csv && fileWasEmpty) {}

  // A report written in place (a FIFO, a device) takes its CSV header at
  // once: one that cannot is refused before any kit is touched.
  bool Begin();
  void Record(const KitRecord& record);
  bool Failed() const { return failed_.load(); }
  // All written: the new file takes the old report's place.
  bool Finish();
  // Why it failed, and where the records written so far are.
  std::string Error() const;

 private:
  bool Add(const std::string& line);

  KeptFile* file_;
  Appender appender_;
  ReportFormat format_;
  bool headerDue_;
  std::mutex lock_;
  std::atomic<bool> failed_{false};
};

}  // namespace quillon
