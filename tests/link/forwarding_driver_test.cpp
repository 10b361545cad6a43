// A wrapper that overrides nothing is the driver it wraps: every member of
// the driver interface reaches the inner driver and brings back its answer.

#include "link/forwarding_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quillon {
namespace {

// Answers every member with something of its own and notes the member.
class Answering final : public Driver {
 public:
  explicit Answering(std::string& called) : called_(called) {}
  std::string_view Name() const override { return Note("Name"), "answering"; }
  LoadOutcome Load() override {
    Note("Load");
    LoadOutcome outcome;
    outcome.failureMessage = "answering: not loaded";
    return outcome;
  }
  DriverError LastError() const override { return Note("LastError"), DriverError{-7, "answering: error"}; }
  std::string DescribeOpenFailure(FT_STATUS status) const override {
    return Note("DescribeOpenFailure"), "answering: status " + std::to_string(status);
  }
  KitList ListKits() override {
    Note("ListKits");
    KitList list;
    list.error = "answering: listed";
    return list;
  }
  void Finish() override { Note("Finish"); }

 private:
  void Note(const char* member) const { called_ += called_.empty() ? member : std::string(" ") + member; }
  std::string& called_;
};

class Plain final : public ForwardingDriver {
 public:
  explicit Plain(Driver& inner) : ForwardingDriver(inner) {}
  explicit Plain(std::unique_ptr<Driver> inner) : ForwardingDriver(std::move(inner)) {}
};

struct MemberCase {
  const char* member;
  std::function<std::string(Driver&)> call;  // what the member answered, as text
  const char* answer;
};

void PrintTo(const MemberCase& c, std::ostream* out) { *out << c.member; }

class ForwardingDriverMember : public ::testing::TestWithParam<MemberCase> {};

TEST_P(ForwardingDriverMember, ReachesTheInnerDriverAndBringsBackItsAnswer) {
  std::string called;
  Answering inner(called);
  Plain byReference(inner);
  EXPECT_EQ(GetParam().call(byReference), GetParam().answer);
  EXPECT_EQ(called, GetParam().member);

  called.clear();
  Plain owning(std::make_unique<Answering>(called));
  EXPECT_EQ(GetParam().call(owning), GetParam().answer);
  EXPECT_EQ(called, GetParam().member);
}

INSTANTIATE_TEST_SUITE_P(
    Members, ForwardingDriverMember,
    ::testing::Values(
        MemberCase{"Name", [](Driver& d) { return std::string(d.Name()); }, "answering"},
        MemberCase{"Load", [](Driver& d) { return d.Load().failureMessage; }, "answering: not loaded"},
        MemberCase{"LastError",
                   [](Driver& d) {
                     const DriverError e = d.LastError();
                     return std::to_string(e.code) + " " + e.text;
                   },
                   "-7 answering: error"},
        MemberCase{"DescribeOpenFailure", [](Driver& d) { return d.DescribeOpenFailure(FT_DEVICE_NOT_FOUND); },
                   "answering: status 2"},
        MemberCase{"ListKits", [](Driver& d) { return d.ListKits().error; }, "answering: listed"},
        MemberCase{"Finish",
                   [](Driver& d) {
                     d.Finish();
                     return std::string("finished");
                   },
                   "finished"}),
    [](const ::testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.member); });

}  // namespace
}  // namespace quillon
