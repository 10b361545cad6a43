#include "link/file_names.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <cstdint>

namespace quillon {
namespace {

std::size_t LastSeparator(const std::string& path) {
#if defined(_WIN32)
  std::size_t at = path.find_last_of("/\\");
  // "C:name" is name in drive C's current folder.
  if (at == std::string::npos && path.size() >= 2 && path[1] == ':') at = 1;
  return at;
#else
  return path.find_last_of('/');
#endif
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Hex8(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return text;
}

// FNV-1a: short, stable from run to run and from machine to machine.
std::uint32_t NameHash(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t at = LastSeparator(path);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string FolderForMessage(const std::string& path) {
  std::string folder = FolderOf(path);
  if (folder.empty()) return ".";
  if (folder.size() > 1 && folder.back() != ':') folder.pop_back();
  return folder;
}

std::string NewFileFamily(std::string_view baseName, std::size_t room) {
  if (baseName.size() <= room) return std::string(baseName);
  std::size_t keep = room > 9 ? room - 9 : 0;
  // Not in the middle of a character: continuation bytes are 10xxxxxx.
  while (keep > 0 && (static_cast<unsigned char>(baseName[keep]) & 0xC0) == 0x80) --keep;
  return std::string(baseName.substr(0, keep)) + "~" + Hex8(NameHash(baseName));
}

std::string NewFileName(std::string_view family, long pid, int attempt) {
  return "." + std::string(family) + "." + std::to_string(pid) + "-" + std::to_string(attempt) + ".new";
}

bool IsNewFileOf(std::string_view name, std::string_view family) {
  const std::string head = "." + std::string(family) + ".";
  constexpr std::string_view kTail = ".new";
  if (name.size() <= head.size() + kTail.size() || name.substr(0, head.size()) != head) return false;
  if (name.substr(name.size() - kTail.size()) != kTail) return false;
  const std::string_view middle = name.substr(head.size(), name.size() - head.size() - kTail.size());
  const std::size_t dash = middle.find('-');
  return dash != std::string_view::npos && AllDigits(middle.substr(0, dash)) && AllDigits(middle.substr(dash + 1));
}

bool IsWindowsDeviceName(std::string_view path) {
  if (path.substr(0, 4) == "\\\\.\\" || path.substr(0, 4) == "//./") return true;
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (slash == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  // The device's name ends at the first '.' (an extension) or ':'; blanks
  // before it do not count.
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string upper;
  for (const char c : name) upper += Upper(c);
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (const std::string_view device : kPlain) {
    if (upper == device) return true;
  }
  if (upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0)) {
    return upper[3] >= '1' && upper[3] <= '9';
  }
  // CONIN$ and CONOUT$ are the console only as they are, with no extension.
  const std::size_t end = slash == std::string_view::npos ? 0 : slash + 1;
  std::string whole;
  for (const char c : path.substr(end)) whole += Upper(c);
  return whole == "CONIN$" || whole == "CONOUT$";
}

namespace {

std::filesystem::path Normalised(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) absolute = fs::path(path);
  const fs::path resolved = fs::weakly_canonical(absolute, ec);
  return (ec ? absolute : resolved).lexically_normal();
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
    const bool same = std::filesystem::equivalent(a, b, ec);
    if (!ec) return same;
  }
  return Normalised(a) == Normalised(b);
}

}  // namespace quillon
