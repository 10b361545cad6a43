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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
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

// Names and the comment are written as given where a reader cannot take
// them for something else; any other byte becomes "\hh" (two lower-case hex
// digits), so every string has its own spelling: blanks and line breaks
// (which would split a name), '$' (a keyword such as $end), '.', '[' and ']'
// (hierarchy and bit index) and '\' itself. An empty name is "\_".
bool Escaped(unsigned char c, bool inName) {
  if (c == '\\' || c == '$' || c == 0x7F) return true;
  if (c == ' ') return inName;
  if (c < 0x20) return true;
  return inName && (c >= 0x80 || c == '.' || c == '[' || c == ']');
}

std::string Escape(std::string_view text, bool inName) {
  if (inName && text.empty()) return "\\_";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!Escaped(c, inName)) {
      out += ch;
      continue;
    }
    out += '\\';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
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

#if !defined(_WIN32)
// A new file beside target, named after it, created with the mode an
// earlier file had (else the usual 0666 less the umask). -1 and errno set
// on failure.
int CreateBeside(const std::string& target, const struct stat* earlier, std::string& name) {
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".new";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (earlier != nullptr) ::fchmod(fd, earlier->st_mode & 07777);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}
#endif

}  // namespace

std::unique_ptr<VcdWriter> VcdWriter::Open(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "No trace file name given.";
    return nullptr;
  }
  std::string newFile, target;
  std::FILE* file = nullptr;
  errno = 0;
#if !defined(_WIN32)
  struct stat earlier {};
  const bool exists = ::stat(path.c_str(), &earlier) == 0;
  if (!exists || S_ISREG(earlier.st_mode)) {
    // A link keeps pointing where it did: the file it names is replaced.
    target = path;
    if (exists) {
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
    }
    const int fd = CreateBeside(target, exists ? &earlier : nullptr, newFile);
    if (fd >= 0) {
      file = ::fdopen(fd, "wb");
      if (file == nullptr) {
        ::close(fd);
        ::unlink(newFile.c_str());
      }
    }
    if (file == nullptr) {
      error = Reason(path, "Cannot write", errno != 0 ? errno : EINVAL);
      return nullptr;
    }
  }
#endif
  if (file == nullptr) {
    // Not a regular file (or no rename to rely on): written where it is.
    file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      error = Reason(path, "Cannot write", errno != 0 ? errno : EINVAL);
      return nullptr;
    }
  }
  // Unbuffered: each step is one write of its own, and nothing is left in
  // a buffer for the end of the process to write late or half.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return std::unique_ptr<VcdWriter>(new VcdWriter(file, path, newFile, target));
}

VcdWriter::VcdWriter(std::FILE* file, std::string path, std::string newFile, std::string target)
    : file_(file), path_(std::move(path)), newFile_(std::move(newFile)), target_(std::move(target)) {
  pending_.reserve(256);
  step_.reserve(512);
}

VcdWriter::~VcdWriter() {
  if (file_ != nullptr) std::fclose(file_);
  // Never got its header: the earlier file stays, the new one goes.
  if (!newFile_.empty()) std::remove(newFile_.c_str());
}

bool VcdWriter::Publish() {
  if (newFile_.empty()) return true;
  const std::string written = std::move(newFile_);
  newFile_.clear();
  if (std::rename(written.c_str(), target_.c_str()) == 0) return true;
  error_ = Reason(path_, "Could not replace", errno != 0 ? errno : EIO);
  std::remove(written.c_str());
  return false;
}

int VcdWriter::Declare(const std::string& scope, const std::string& name, int index, char initial) {
  signals_.push_back({Escape(scope, true), Escape(name, true), index, CodeFor(signals_.size()), initial});
  return static_cast<int>(signals_.size() - 1);
}

bool VcdWriter::WriteHeader(const std::string& top, const std::string& comment) {
  std::string h;
  h += "$date " + LocalDate() + " $end\n";
  h += "$version Quillon bus trace $end\n";
  if (!comment.empty()) h += "$comment " + Escape(comment, false) + " $end\n";
  h += "$timescale 1 us $end\n";
  h += "$scope module " + Escape(top, true) + " $end\n";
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
  return Put(h) && Publish();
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
