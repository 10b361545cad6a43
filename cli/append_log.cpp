#include "cli/append_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include "link/printable_text.h"

namespace quillon::cli {
namespace {

std::string Quoted(const std::string& path) { return "\"" + PrintableText(path) + "\""; }

long ProcessId() {
#if defined(_WIN32)
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(::getpid());
#endif
}

}  // namespace

std::string LogTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const long millis =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char date[32], zone[8];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);
  char text[64];
  std::snprintf(text, sizeof text, "%s.%03ld%s", date, millis, zone);
  return text;
}

std::unique_ptr<AppendLog> AppendLog::Open(const std::string& path, std::string& error) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    error = "cannot append to " + Quoted(path) + ": " + std::strerror(errno != 0 ? errno : EIO);
    return nullptr;
  }
  return std::unique_ptr<AppendLog>(new AppendLog(file, path));
}

AppendLog::~AppendLog() { std::fclose(file_); }

bool AppendLog::Line(const std::string& text) {
  const std::string prefix = LogTime() + " quillonctl[" + std::to_string(ProcessId()) + "] ";
  std::string lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    lines += prefix + PrintableText(text.substr(start, end == std::string::npos ? std::string::npos : end - start)) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::lock_guard<std::mutex> hold(lock_);
  if (!error_.empty()) return false;
  // One write of whole lines, flushed at once: appended in one piece.
  errno = 0;
  if (std::fwrite(lines.data(), 1, lines.size(), file_) != lines.size() || std::fflush(file_) != 0) {
    error_ = "cannot write " + Quoted(path_) + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

}  // namespace quillon::cli
