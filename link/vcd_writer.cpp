#include "link/vcd_writer.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "link/printable_text.h"

namespace quillon {
namespace {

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

std::string Reason(const std::string& path, const char* what, const FileFailure& failure) {
  const std::string why = failure.code != 0 ? std::strerror(failure.code) : failure.reason;
  return std::string(what) + " the trace file " + QuotedText(path) + ": " + why;
}

// Reentrant: the kits of a bench write their traces at once.
std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  const bool converted = localtime_s(&local, &now) == 0;
#else
  const bool converted = localtime_r(&now, &local) != nullptr;
#endif
  char text[64] = {};
  if (converted) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::unique_ptr<VcdWriter> VcdWriter::Open(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "No trace file name given.";
    return nullptr;
  }
  FileFailure failure;
  std::unique_ptr<KeptFile> file = KeptFile::Create(path, failure);
  if (!file) {
    error = Reason(path, "Cannot write", failure);
    return nullptr;
  }
  return std::unique_ptr<VcdWriter>(new VcdWriter(std::move(file), path));
}

VcdWriter::VcdWriter(std::unique_ptr<KeptFile> file, std::string path) : file_(std::move(file)), path_(std::move(path)) {
  pending_.reserve(256);
  step_.reserve(512);
}

// Each step is on disk already: the file is closed. One that never got its
// header goes, and the earlier file stays as it was.
VcdWriter::~VcdWriter() {
  if (published_) file_->Commit();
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
  if (!Put(h)) return false;
  published_ = file_->Publish();
  if (published_) return true;
  error_ = Reason(path_, "Could not replace", file_->Failure());
  return false;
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
  if (file_->Write(text)) {
    goodSize_ += static_cast<long long>(text.size());
    return true;
  }
  error_ = Reason(path_, "Could not write to", file_->Failure());
  // A step cut short would end the file in the middle of a value.
  file_->CutBack(goodSize_);
  return false;
}

}  // namespace quillon
