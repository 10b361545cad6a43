#pragma once
// A small, strict reader of Value Change Dump files for the trace tests:
// the header's sections, the declared signals, and every value change in
// order. It checks what a viewer relies on: known identifiers, declarations
// before values, and time stamps that only go up.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quillon::test {

struct VcdVar {
  std::string scope;  // dotted path, e.g. "quillon.chip"
  std::string type;   // "wire"
  int width = 0;
  std::string code;
  std::string name;   // reference with its index joined: "bus[3]"
};

struct VcdChange {
  std::int64_t time = 0;
  std::string value;  // "0", "1", "x", or a vector's digits
};

struct VcdFile {
  std::string error;                            // empty when the file read cleanly
  std::map<std::string, std::string> sections;  // header text by keyword: "timescale" -> "1 us"
  std::vector<VcdVar> vars;
  std::vector<std::int64_t> times;              // every time stamp, in file order
  std::map<std::string, std::vector<VcdChange>> changes;  // by name; the first is the initial value

  const VcdVar* Find(const std::string& name) const;
  // Changes after the initial value.
  int ChangeCount(const std::string& name) const;
  // The value in force at a time ("?" before the first).
  std::string At(const std::string& name, std::int64_t time) const;
};

VcdFile ParseVcd(const std::string& text);
std::string ReadWholeFile(const std::string& path);

}  // namespace quillon::test
