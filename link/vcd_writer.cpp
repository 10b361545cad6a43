#include "link/vcd_writer.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quillon {
namespace {

bool Truncate(std::FILE* file, long long size) {
#if defined(_WIN32)
  return _chsize_s(_fileno(file), size) == 0;
#else
  return ::ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
#endif
}

// Identifier codes: printable characters, less '#' and '$', which simple
// readers take for a time stamp or a keyword.
std::string CodeFor(std::size_t number) {
  static constexpr std::string_view kDigits =
      "!\"%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  std::string code;
  do {
    code.push_back(kDigits[number % kDigits.size()]);
    number /= kDigits.size();
  } while (number != 0);
  return code;
}

std::string Reason(const std::string& path, const char* what, int error) {
  return std::string(what) + " the trace file \"" + path + "\": " + std::strerror(error);
}

std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  char text[64] = {};
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  }
  return text;
}

}  // namespace

std::unique_ptr<VcdWriter> VcdWriter::Open(const std::string& path, std::string& error) {
  errno = 0;
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = path.empty() ? std::string("No trace file name given.")
                         : Reason(path, "Cannot write", errno != 0 ? errno : EINVAL);
    return nullptr;
  }
  // Unbuffered: each step is one write of its own, and nothing is left in
  // a buffer for the end of the process to write late or half.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return std::unique_ptr<VcdWriter>(new VcdWriter(file, path));
}

VcdWriter::VcdWriter(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {
  pending_.reserve(256);
  step_.reserve(512);
}

VcdWriter::~VcdWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

int VcdWriter::Declare(const std::string& scope, const std::string& name, int index, char initial) {
  signals_.push_back({scope, name, index, CodeFor(signals_.size()), initial});
  return static_cast<int>(signals_.size() - 1);
}

bool VcdWriter::WriteHeader(const std::string& top, const std::string& comment) {
  std::string h;
  h += "$date " + LocalDate() + " $end\n";
  h += "$version Quillon bus trace $end\n";
  if (!comment.empty()) h += "$comment " + comment + " $end\n";
  h += "$timescale 1 us $end\n";
  h += "$scope module " + top + " $end\n";
  // Group by scope, keeping the order in which each scope first appears.
  std::vector<std::string> scopes;
  for (const Signal& s : signals_) {
    bool seen = false;
    for (const std::string& known : scopes) seen = seen || known == s.scope;
    if (!seen) scopes.push_back(s.scope);
  }
  for (const std::string& scope : scopes) {
    h += "$scope module " + scope + " $end\n";
    for (const Signal& s : signals_) {
      if (s.scope != scope) continue;
      h += "$var wire 1 " + s.code + " " + s.name;
      if (s.index >= 0) h += " [" + std::to_string(s.index) + "]";
      h += " $end\n";
    }
    h += "$upscope $end\n";
  }
  h += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
  for (const Signal& s : signals_) {
    h += s.value;
    h += s.code;
    h += '\n';
  }
  h += "$end\n";
  return Put(h);
}

void VcdWriter::Set(int signal, char value) {
  Signal& s = signals_[static_cast<std::size_t>(signal)];
  if (s.value == value) return;
  s.value = value;
  pending_ += value;
  pending_ += s.code;
  pending_ += '\n';
}

bool VcdWriter::Step(std::int64_t time) {
  if (Failed()) {
    pending_.clear();
    return false;
  }
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "#%" PRId64 "\n", time);
  lastTime_ = time;
  step_.assign(stamp);
  step_ += pending_;
  pending_.clear();
  return Put(step_);
}

bool VcdWriter::Put(const std::string& text) {
  if (Failed()) return false;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) == text.size()) {
    goodSize_ += static_cast<long long>(text.size());
    return true;
  }
  error_ = Reason(path_, "Could not write to", errno != 0 ? errno : EIO);
  // A step cut short would end the file in the middle of a value.
  Truncate(file_, goodSize_);
  return false;
}

}  // namespace quillon
