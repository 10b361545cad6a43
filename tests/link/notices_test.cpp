// What an operation tells the user, as a value: each message once, in the
// order it first came, with how often it came.

#include "link/notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/outcome_print.h"

namespace quillon {
namespace {

using Texts = std::vector<std::string>;

// One Add per entry, in order; then the list and the counts by text.
struct AddCase {
  const char* name;
  std::vector<Notice> added;  // each Add's message and count
  std::vector<Notice> list;
};

TEST(Notices, EachMessageOnceInTheOrderItFirstCameWithItsCount) {
  const Message bitMode{"Could not enable Bit-Bang mode.", ""};
  const Message pinRead{"Error reading data bus in Bit-Bang mode.", ""};
  const Message openA{"Error: Could not open a device", "No kit with the serial number A is attached."};
  const Message openB{"Error: Could not open a device", "No kit with the serial number B is attached."};
  const AddCase cases[] = {
      {"nothing", {}, {}},
      {"one", {{bitMode, 1}}, {{bitMode, 1}}},
      {"a repeat counts again", {{bitMode, 1}, {bitMode, 1}, {bitMode, 1}}, {{bitMode, 3}}},
      {"the first arrival sets the place",
       {{pinRead, 1}, {bitMode, 1}, {pinRead, 1}, {bitMode, 1}, {bitMode, 1}},
       {{pinRead, 2}, {bitMode, 3}}},
      {"a count given at once", {{bitMode, 5}, {pinRead, 1}, {bitMode, 2}}, {{bitMode, 7}, {pinRead, 1}}},
      {"another detail is another message", {{openA, 1}, {openB, 1}, {openA, 1}}, {{openA, 2}, {openB, 1}}},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.name);
    Notices notices;
    for (const Notice& n : c.added) notices.Add(n.message, n.count);
    EXPECT_EQ(notices.List(), c.list);
    EXPECT_EQ(notices.Empty(), c.list.empty());
    int total = 0;
    for (const Notice& n : notices) total += n.count;
    int added = 0;
    for (const Notice& n : c.added) added += n.count;
    EXPECT_EQ(total, added) << "no arrival lost or counted twice";
  }
}

TEST(Notices, ATextAloneIsAMessageWithoutDetail) {
  Notices notices;
  notices.Add("Turn Device Power ON first !");
  notices.Add(Message{"Turn Device Power ON first !", ""});
  ASSERT_EQ(notices.List().size(), 1u);
  EXPECT_EQ(notices.List()[0], (Notice{Message{"Turn Device Power ON first !", ""}, 2}));
}

TEST(Notices, CountOfAddsUpEveryDetailOfATextAndTextsKeepTheOrder) {
  Notices notices;
  notices.Add(Message{"Error: Could not open a device", "first"});
  notices.Add("Could not enable Bit-Bang mode.");
  notices.Add(Message{"Error: Could not open a device", "second"}, 2);
  EXPECT_EQ(notices.CountOf("Error: Could not open a device"), 3);
  EXPECT_EQ(notices.CountOf("Could not enable Bit-Bang mode."), 1);
  EXPECT_EQ(notices.CountOf("Error writing data to target."), 0);
  EXPECT_EQ(notices.Texts(), (Texts{"Error: Could not open a device", "Could not enable Bit-Bang mode.",
                                    "Error: Could not open a device"}));
}

// A later part of the same operation: its new messages after the earlier
// ones, its repeats counted into the earlier place.
TEST(Notices, AppendMergesALaterPartInOrderWithItsCounts) {
  Notices earlier;
  earlier.Add(Message{"Could not enable Bit-Bang mode.", ""}, 2);
  earlier.Add("Error reading data bus in Bit-Bang mode.");
  Notices later;
  later.Add("Error writing data to target.");
  later.Add(Message{"Could not enable Bit-Bang mode.", ""}, 3);
  earlier.Append(later);
  EXPECT_EQ(earlier.List(),
            (std::vector<Notice>{{Message{"Could not enable Bit-Bang mode.", ""}, 5},
                                 {Message{"Error reading data bus in Bit-Bang mode.", ""}, 1},
                                 {Message{"Error writing data to target.", ""}, 1}}));
  EXPECT_EQ(later.List().size(), 2u) << "the later part stays as it was";

  Notices empty;
  empty.Append(later);
  EXPECT_EQ(empty, later);
  later.Append(Notices{});
  EXPECT_EQ(empty, later);
}

}  // namespace
}  // namespace quillon
