// The trace read by a real VCD reader: sigrok's VCD input (the one PulseView
// uses), through sigrok-cli's CSV output, one row per microsecond. Its
// reading must agree with ours and with what reached the simulated kit.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/trace/read_device_trace.h"
#include "tests/trace/trace_steps.h"
#include "tests/trace/vcd_reader.h"

namespace quillon::test {
namespace {

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
  }
  return {};
}

// The rows where anything changed, with their time (the row's number).
struct SigrokReading {
  std::vector<std::string> channels;
  std::vector<std::int64_t> times;
  std::vector<std::vector<char>> rows;
  std::string error;
};

std::vector<std::string> SplitCommas(const std::string& line) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

SigrokReading ReadWithSigrok(const std::string& cli, const std::string& vcd) {
  SigrokReading reading;
  const std::string errors = vcd + ".stderr";
  const std::string command =
      "'" + cli + "' -I vcd -i '" + vcd + "' -O csv:label=channel:header=false 2>'" + errors + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    reading.error = "cannot run " + command;
    return reading;
  }
  std::string line;
  std::string previous;
  std::int64_t row = -1;
  char chunk[4096];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
    line += chunk;
    if (line.empty() || line.back() != '\n') continue;
    line.pop_back();
    if (line.rfind(";", 0) == 0 || line.rfind("META", 0) == 0 || line.empty()) {
      line.clear();
      continue;
    }
    if (reading.channels.empty()) {
      reading.channels = SplitCommas(line);
    } else {
      ++row;
      if (line != previous) {
        std::vector<char> values;
        for (const std::string& v : SplitCommas(line)) values.push_back(v.empty() ? '?' : v[0]);
        reading.times.push_back(row);
        reading.rows.push_back(values);
        previous = line;
      }
    }
    line.clear();
  }
  const int status = ::pclose(pipe);
  if (status != 0) reading.error = "sigrok-cli failed: " + ReadWholeFile(errors);
  std::remove(errors.c_str());
  return reading;
}

TEST(TraceReadBySigrok, ValuesMatchTheTraceAndTheKit) {
  const std::string cli = FindOnPath("sigrok-cli");
  if (cli.empty()) {
    // CI installs it for the Linux build (scripts/deps.sh): there a missing
    // reader is a failure. The Windows build under Wine has none to run.
#if !defined(_WIN32)
    if (std::getenv("CI") != nullptr) FAIL() << "sigrok-cli is not installed";
#endif
    GTEST_SKIP() << "sigrok-cli is not installed";
  }
  const std::string path = TempTracePath();
  const ReadDeviceRun run = RecordReadDevice(path, {.internalCap = true, .config = 0x15});
  ASSERT_EQ(run.error, "");
  const VcdFile file = ParseVcd(ReadWholeFile(path));
  ASSERT_EQ(file.error, "");
  const SigrokReading sigrok = ReadWithSigrok(cli, path);
  std::remove(path.c_str());
  ASSERT_EQ(sigrok.error, "");

  // Every signal is one bit, so sigrok sees them all, bus bits by name.
  std::vector<std::string> names;
  for (const VcdVar& v : file.vars) names.push_back(v.name);
  ASSERT_EQ(sigrok.channels, names);

  // One changed row per step at the step's time, from time 0 (the initial
  // values, x read as 0) to the last call; the end stamp only closes the
  // last step, so it shows no row of its own.
  std::vector<std::int64_t> stepTimes(file.times.begin(), file.times.end() - 1);
  ASSERT_EQ(sigrok.times, stepTimes);
  for (std::size_t r = 0; r < sigrok.rows.size(); ++r) {
    for (std::size_t c = 0; c < names.size(); ++c) {
      std::string ours = file.At(names[c], sigrok.times[r]);
      if (ours == "x") ours = "0";
      ASSERT_EQ(std::string(1, sigrok.rows[r][c]), ours)
          << names[c] << " at " << sigrok.times[r] << " us";
    }
  }

  // And against the kit: one toggle per call, the sense bits of each read
  // frame, the byte last written.
  auto column = [&](const std::string& name) {
    for (std::size_t c = 0; c < names.size(); ++c) {
      if (names[c] == name) return c;
    }
    return names.size();
  };
  auto toggles = [&](const std::string& name) {
    int n = 0;
    const std::size_t c = column(name);
    for (std::size_t r = 1; r < sigrok.rows.size(); ++r) n += sigrok.rows[r][c] != sigrok.rows[r - 1][c] ? 1 : 0;
    return n;
  };
  EXPECT_EQ(toggles("write"), run.counts.writes);
  EXPECT_EQ(toggles("bitmode"), run.counts.bitModes);
  EXPECT_EQ(toggles("read"), run.counts.pinReads);
  std::string senses;
  for (std::size_t r = 1; r < sigrok.rows.size(); ++r) {
    if (sigrok.rows[r][column("read")] != sigrok.rows[r - 1][column("read")]) senses += sigrok.rows[r][column("sense")];
  }
  std::string expected;
  for (const std::string& bits : run.attempts) expected += bits;
  EXPECT_EQ(senses, expected);
  int latch = 0;
  for (int i = 0; i < 8; ++i) {
    if (sigrok.rows.back()[column("bus[" + std::to_string(i) + "]")] == '1') latch |= 1 << i;
  }
  EXPECT_EQ(latch, run.finalLatch);
}

}  // namespace
}  // namespace quillon::test
