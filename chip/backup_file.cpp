#include "chip/backup_file.h"

#include <filesystem>
#include <memory>
#include <mutex>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "link/kept_file.h"
#include "link/printable_text.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

bool Plain(char c, bool first) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return c == '_' || (c == '-' && !first);
}

std::string Quoted(const std::string& path) { return "\"" + PrintableText(path) + "\""; }

// The kits of a batch back up from threads of their own: one name each.
std::mutex naming;

}  // namespace

std::string FileNamePartOf(std::string_view serial) {
  if (serial.empty()) return "no-serial";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string part;
  for (std::size_t i = 0; i < serial.size(); ++i) {
    const auto byte = static_cast<unsigned char>(serial[i]);
    if (Plain(serial[i], i == 0)) {
      part += serial[i];
    } else {
      part += '%';
      part += kDigits[byte >> 4];
      part += kDigits[byte & 0xF];
    }
  }
  return part;
}

std::string BackupStem(std::string_view serial, std::time_t when) {
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  char time[32];
  std::strftime(time, sizeof time, "%Y%m%d-%H%M%S", &local);
  return FileNamePartOf(serial) + "-" + time;
}

std::string BackupFolderProblem(const std::string& folder) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) {
    return "the folder " + Quoted(folder) + " does not exist: make it (mkdir -p) or name another";
  }
  if (!fs::is_directory(status)) return Quoted(folder) + " is not a folder: name a folder for the backups";
#if !defined(_WIN32)
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return "the folder " + Quoted(folder) + " may not be written: name a folder of yours";
  }
#endif
  return {};
}

std::string SaveBackup(const std::string& folder, std::string_view serial, std::time_t when,
                       const ChipSettings& settings, std::string& error) {
  const std::lock_guard<std::mutex> hold(naming);
  const std::string stem = BackupStem(serial, when);
  std::string path;
  for (int n = 1;; ++n) {
    const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".json";
    path = (fs::path(folder) / name).string();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) break;
  }
  if (!WriteKeptFile(path, FormatSettings(settings), error)) return {};
  return path;
}

}  // namespace quillon
