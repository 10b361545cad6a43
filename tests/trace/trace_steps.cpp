#include "tests/trace/trace_steps.h"

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace quillon::test {
namespace {

bool ChangesAt(const VcdFile& file, const std::string& name, std::int64_t time) {
  auto it = file.changes.find(name);
  if (it == file.changes.end()) return false;
  // The first entry is the initial value, not a change.
  for (std::size_t i = 1; i < it->second.size(); ++i) {
    if (it->second[i].time == time) return true;
  }
  return false;
}

}  // namespace

int ByteAt(const VcdFile& file, const std::string& name, std::int64_t time) {
  int byte = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string bit = file.At(name + "[" + std::to_string(i) + "]", time);
    if (bit != "0" && bit != "1") return -1;
    if (bit == "1") byte |= 1 << i;
  }
  return byte;
}

std::vector<TraceStep> StepsOf(const VcdFile& file) {
  static const std::pair<const char*, const char*> kCalls[] = {
      {"write", "FT_Write"}, {"bitmode", "FT_SetBitMode"}, {"read", "FT_GetBitMode"}, {"purge", "FT_Purge"}};
  std::vector<TraceStep> steps;
  for (std::int64_t t : file.times) {
    if (t == 0) continue;
    TraceStep s;
    s.time = t;
    for (const auto& [signal, call] : kCalls) {
      if (ChangesAt(file, signal, t)) s.call = s.call.empty() ? call : "?";
    }
    s.failed = ChangesAt(file, "fail", t);
    s.bus = ByteAt(file, "bus", t);
    s.dir = ByteAt(file, "dir", t);
    s.supply = file.At("supply", t);
    s.trig_b = file.At("trig_b", t);
    s.reset_b = file.At("reset_b", t);
    s.enable = file.At("enable", t);
    s.sense = file.At("sense", t);
    s.pacing = file.At("pacing", t);
    steps.push_back(s);
  }
  return steps;
}

std::string TempTracePath(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return ::testing::TempDir() + "quillon-" + name + "-" + std::to_string(::getpid()) + tag + ".vcd";
}

}  // namespace quillon::test
