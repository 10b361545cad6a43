// Names and the comment in a trace file's header: whatever text they carry,
// the file stays one a reader takes apart as declared.

#include "link/vcd_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "tests/trace/trace_steps.h"
#include "tests/trace/vcd_reader.h"

namespace quillon::test {
namespace {

struct NameCase {
  std::string given;
  std::string written;
};

// Test names show the written form: one line, no blanks.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.written; }

class VcdNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(VcdNames, AreWrittenSoEveryReaderSeesOneName) {
  const std::string path = TempTracePath();
  std::string error;
  std::unique_ptr<VcdWriter> writer = VcdWriter::Open(path, error);
  ASSERT_TRUE(writer) << error;
  writer->Declare(GetParam().given, GetParam().given, -1, '0');
  writer->Declare("calls", "write", 3, '1');
  ASSERT_TRUE(writer->WriteHeader(GetParam().given, "driver " + GetParam().given));
  writer.reset();
  const VcdFile file = ParseVcd(ReadWholeFile(path));
  std::remove(path.c_str());

  ASSERT_EQ(file.error, "");
  ASSERT_EQ(file.vars.size(), 2u);
  EXPECT_EQ(file.vars[0].scope, GetParam().written + "." + GetParam().written);
  EXPECT_EQ(file.vars[0].name, GetParam().written);
  EXPECT_EQ(file.vars[1].name, "write[3]");
  EXPECT_EQ(file.At(GetParam().written, 0), "0");
  EXPECT_EQ(file.At("write[3]", 0), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VcdNames,
    ::testing::Values(NameCase{"sim+faults", "sim+faults"}, NameCase{"two words", "two\\20words"},
                      NameCase{"$end", "\\24end"}, NameCase{"line\nbreak", "line\\0abreak"},
                      NameCase{"a.b[1]", "a\\2eb\\5b1\\5d"}, NameCase{"back\\slash", "back\\5cslash"},
                      NameCase{"", "\\_"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return "text" + std::to_string(info.index); });

TEST(VcdComment, KeepsBlanksAndEscapesWhatWouldEndIt) {
  const std::string path = TempTracePath();
  std::string error;
  std::unique_ptr<VcdWriter> writer = VcdWriter::Open(path, error);
  ASSERT_TRUE(writer) << error;
  writer->Declare("chip", "supply", -1, '0');
  ASSERT_TRUE(writer->WriteHeader("quillon", "driver sim $end\tnext"));
  writer.reset();
  const VcdFile file = ParseVcd(ReadWholeFile(path));
  std::remove(path.c_str());

  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.sections.at("comment"), "driver sim \\24end\\09next");
  ASSERT_EQ(file.vars.size(), 1u);
  EXPECT_EQ(file.vars[0].scope, "quillon.chip");
}

}  // namespace
}  // namespace quillon::test
