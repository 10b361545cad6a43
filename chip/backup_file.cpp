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


// The kits of a batch back up from threads of their own: one name each.
std::mutex naming;

// Names tried for one kit in one second: "-2" up to "-1000".
constexpr int kMostNames = 1000;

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
    return "the folder " + QuotedText(folder) + " does not exist: make it (mkdir -p) or name another";
  }
  if (!fs::is_directory(status)) return QuotedText(folder) + " is not a folder: name a folder for the backups";
#if !defined(_WIN32)
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return "the folder " + QuotedText(folder) + " may not be written: name a folder of yours";
  }
#endif
  return {};
}

std::string SaveBackup(const std::string& folder, std::string_view serial, std::time_t when,
                       const ChipSettings& settings, std::string& error) {
  const std::lock_guard<std::mutex> hold(naming);
  const std::string stem = BackupStem(serial, when);
  auto nameOf = [&](int n) {
    return (fs::path(folder) / (stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".json")).string();
  };
  // Called after the kit, not the time: the next backup of the kit finds
  // the new files a killed one left.
  std::unique_ptr<KeptFile> file = KeptFile::ForNewName(nameOf(1), FileNamePartOf(serial));
  if (!file->Write(FormatSettings(settings))) {
    error = file->Error();
    return {};
  }
  // Each name is claimed only while free, so that two processes backing up
  // in the same second never take one name.
  for (int n = 1; n <= kMostNames; ++n) {
    switch (file->CommitAs(nameOf(n))) {
      case KeptFile::Claim::Done:
        return nameOf(n);
      case KeptFile::Claim::Taken:
        continue;
      case KeptFile::Claim::Failed:
        error = file->Error();
        return {};
    }
  }
  error = "cannot write " + QuotedText(nameOf(1)) + ": it and the next " + std::to_string(kMostNames - 1) +
          " names are taken";
  return {};
}

}  // namespace quillon
