#include "cli/journal.h"

#include <cstdio>

#include "link/printable_text.h"

namespace quillon::cli {
namespace {

std::string HexByte(int byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte & 0xFF);
  return text;
}

std::string OutcomeWords(const OperationNote& note) {
  switch (note.result) {
    case Result::Done: return "done";
    case Result::BusRefused: return "the kit refused " + std::to_string(note.refusedCalls) + " bus call(s)";
    case Result::PowerOff: return "the supply is off";
    case Result::VerifyFailed: return "read back differs";
    case Result::NoInternalCap: return "no trim capacitor, nothing written";
    case Result::NotBound: return "the driver is not loaded";
    case Result::NotOpened: return "not opened";
    case Result::LinkFailed: return "a write failed, the link is gone";
  }
  return "?";
}

}  // namespace

Journal::Journal(std::FILE* err, bool verbose, AppendLog* log)
    : err_(err), verbose_(verbose), log_(log), start_(std::chrono::steady_clock::now()) {}

void Journal::Log(const std::string& kit, const std::string& text) {
  if (log_ == nullptr) return;
  if (log_->Line(kit.empty() ? text : kit + ": " + text)) return;
  const std::lock_guard<std::mutex> hold(lock_);
  if (logFailed_) return;
  logFailed_ = true;  // said once; the run goes on without its log
  std::fprintf(err_, "quillonctl: --log: %s; the run goes on without the log\n", ShownText(log_->Error()).c_str());
}

void Journal::Detail(const std::string& kit, const std::string& text) {
  if (verbose_) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string who = kit.empty() ? "" : kit + ": ";
    const std::lock_guard<std::mutex> hold(lock_);
    std::fprintf(err_, "quillonctl: [%8.3f s] %s%s\n", seconds, ShownText(who).c_str(), ShownText(text).c_str());
    std::fflush(err_);
  }
  Log(kit, text);
}

void Journal::Record(const std::string& kit, const std::string& text) { Log(kit, text); }

std::string OperationLine(const OperationNote& note, long busCalls) {
  std::string line = note.what + ": " + OutcomeWords(note);
  if (note.read) {
    line += ", " + HexByte(note.read->byte) + " (" + std::to_string(note.read->reads) +
            (note.read->agreed ? " reads, the last two alike)" : " reads, no two in a row alike)");
  }
  if (busCalls >= 0) line += ", " + std::to_string(busCalls) + " bus calls";
  char time[32];
  std::snprintf(time, sizeof time, ", %.1f ms", static_cast<double>(note.micros) / 1000.0);
  return line + time;
}

}  // namespace quillon::cli
