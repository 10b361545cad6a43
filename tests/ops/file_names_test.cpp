// The names around a kept file, from the text of a path alone: the new
// file's name beside it, which names are such new files, and which names
// Windows takes for a device. The same on every system.

#include "link/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon::test {
namespace {

TEST(KeptFileNames, ALongNameIsCutShortYetTellsTwoNamesApart) {
  EXPECT_EQ(NewFileFamily("chip.json"), "chip.json");
  EXPECT_EQ(NewFileName("chip.json", 4242, 0), ".chip.json.4242-0.new");
  const std::string a = std::string(240, 'n') + "-a.vcd";
  const std::string b = std::string(240, 'n') + "-b.vcd";
  EXPECT_LE(NewFileFamily(a).size(), 200u);
  EXPECT_NE(NewFileFamily(a), NewFileFamily(b)) << "the cleaning of one never takes the other's";
  EXPECT_EQ(NewFileFamily(a), NewFileFamily(a)) << "the same from run to run";
  EXPECT_LE(NewFileName(NewFileFamily(a), 2147483647L, 99).size(), 255u) << "within a file name's 255 bytes";
  // Cut where a character begins: a name of two-byte characters stays UTF-8.
  std::string wide;
  for (int i = 0; i < 150; ++i) wide += "\xc3\xa9";
  const std::string family = NewFileFamily(wide);
  EXPECT_EQ(family.find('~') % 2, 0u) << family;
}

TEST(KeptFileNames, NewFilesOfAFamilyAreKnownByName) {
  struct Case {
    const char* name;
    bool of;
  };
  const Case cases[] = {
      {".chip.json.4242-0.new", true},  {".chip.json.1-17.new", true},    {".chip.json.4242-.new", false},
      {".chip.json.x-0.new", false},    {".chip.json.4242-0.new~", false}, {"chip.json.4242-0.new", false},
      {".chip.json.4242.new", false},   {".chip.jsonx.4242-0.new", false}, {".chip.json.4242-0-1.new", false},
      {".chip.json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewFileOf(c.name, "chip.json"), c.of) << c.name;
}

TEST(KeptFileNames, WindowsDeviceNamesInAnyCaseFolderOrExtension) {
  struct Case {
    const char* path;
    bool device;
  };
  const Case cases[] = {
      {"NUL", true},           {"nul", true},          {"Nul.json", true},        {"C:\\kits\\NUL", true},
      {"kits/con.txt", true},  {"LPT1.txt", true},     {"com1", true},            {"COM9.report.csv", true},
      {"AUX", true},           {"prn.log", true},      {"NUL .txt", true},        {"nul:", true},
      {"C:nul", true},         {"\\\\.\\COM12", true}, {"CONOUT$", true},         {"kits\\conin$", true},
      {"COM0", false},         {"COM10", false},       {"LPT", false},            {"null", false},
      {"nul_report.txt", false}, {"CONOUT$.txt", false}, {"NUL\\report.txt", false}, {"my.nul", false},
      {"console.log", false},  {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWindowsDeviceName(c.path), c.device) << c.path;
}

}  // namespace
}  // namespace quillon::test
