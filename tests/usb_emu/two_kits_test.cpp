// Two kits on the emulated bus, listed and chosen by serial through
// libftdi1's own calls, then through Quillon's libftdi driver and a Kit.

#include <ftdi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/kit.h"
#include "link/libftdi_driver.h"
#include "link/printable_text.h"
#include "tests/usb_emu/emu_bus.h"

namespace quillon::test {
namespace {

struct TwoKits : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(EmuBus::Loaded()) << "run with the emulation's folder first in LD_LIBRARY_PATH";
    EmuBus::Plug({{"KITS", "QLA00001:ZT7410C,QLB00002:ZT7410"}});
    ftdi = ftdi_new();
    ASSERT_NE(ftdi, nullptr);
  }
  void TearDown() override {
    if (ftdi != nullptr) ftdi_free(ftdi);
    EmuBus::Plug();
  }
  ftdi_context* ftdi = nullptr;
};

TEST_F(TwoKits, LibftdiListsBothWithTheirStrings) {
  ftdi_device_list* list = nullptr;
  ASSERT_EQ(ftdi_usb_find_all(ftdi, &list, 0x0403, 0x6001), 2);
  std::vector<std::string> seen;
  for (ftdi_device_list* d = list; d != nullptr; d = d->next) {
    char manufacturer[64] = {}, description[64] = {}, serial[64] = {};
    ASSERT_EQ(ftdi_usb_get_strings(ftdi, d->dev, manufacturer, sizeof manufacturer, description, sizeof description,
                                   serial, sizeof serial),
              0)
        << ftdi_get_error_string(ftdi);
    seen.push_back(std::string(manufacturer) + "/" + description + "/" + serial);
  }
  ftdi_list_free(&list);
  EXPECT_EQ(seen, (std::vector<std::string>{"DLP Design/DLP-USB245M/QLA00001", "DLP Design/DLP-USB245M/QLB00002"}));
}

TEST_F(TwoKits, OpenedBySerialTheSecondGetsTheBytes) {
  ASSERT_EQ(ftdi_usb_open_desc(ftdi, 0x0403, 0x6001, nullptr, "QLB00002"), 0) << ftdi_get_error_string(ftdi);
  EXPECT_EQ(ftdi->type, TYPE_BM);
  ASSERT_EQ(ftdi_set_bitmode(ftdi, 0xF7, BITMODE_BITBANG), 0);
  const unsigned char powerOn = 0x02;
  EXPECT_EQ(ftdi_write_data(ftdi, &powerOn, 1), 1);
  unsigned char pins = 0;
  ASSERT_EQ(ftdi_read_pins(ftdi, &pins), 0);
  EXPECT_EQ(pins & 0xF7, powerOn);
  EXPECT_EQ(EmuBus::Writes("QLB00002"), 1);
  EXPECT_EQ(EmuBus::Writes("QLA00001"), 0);
  EXPECT_EQ(ftdi_usb_close(ftdi), 0);
}

TEST_F(TwoKits, AnUnknownSerialIsNotFound) {
  EXPECT_EQ(ftdi_usb_open_desc(ftdi, 0x0403, 0x6001, nullptr, "QLC00003"), -3);
  EXPECT_STREQ(ftdi_get_error_string(ftdi), "device not found");
}

TEST_F(TwoKits, TheDriverListsBothAsReachable) {
  const KitList list = MakeLibftdiDriver()->ListKits();
  ASSERT_TRUE(list.available) << list.error;
  ASSERT_EQ(list.kits.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(list.kits[i].index, i);
    EXPECT_EQ(list.kits[i].description, "DLP-USB245M");
    EXPECT_EQ(list.kits[i].driver, "libftdi");
    EXPECT_TRUE(list.kits[i].reachable) << list.kits[i].whyNot;
  }
  EXPECT_EQ(list.Serials(), "QLA00001, QLB00002");
}

TEST_F(TwoKits, WithoutPermissionTheListSaysSoInThePanelsWords) {
  EmuBus::Plug({{"KITS", "QLA00001:ZT7410C,QLB00002:ZT7410"}, {"OPEN_ERROR", "ACCESS"}});
  const KitList list = MakeLibftdiDriver()->ListKits();
  ASSERT_EQ(list.kits.size(), 2u);
  for (const KitEntry& kit : list.kits) {
    EXPECT_FALSE(kit.reachable);
    EXPECT_EQ(kit.reason, OpenFailureReason::NoPermission);
    EXPECT_EQ(kit.serial, "") << "the strings need an open device";
    EXPECT_EQ(kit.whyNot,
              "The kit is attached, but this user may not use it (permission denied). "
              "(libftdi: libusb_open() failed (libusb: LIBUSB_ERROR_ACCESS))");
  }
}

TEST_F(TwoKits, TheKitChosenBySerialGetsTheSession) {
  auto driver = MakeLibftdiDriver();
  ManualClock clock;
  Kit kit(*driver, clock);
  const Outcome<> open = kit.Open(KitSelector::WithSerial("QLB00002"));
  ASSERT_TRUE(open.Succeeded()) << open.notices.List().size();
  EXPECT_TRUE(kit.Chip().SetPower(1).Succeeded());
  EXPECT_TRUE(kit.Close().Succeeded());
  EXPECT_GT(EmuBus::Writes("QLB00002"), 0);
  EXPECT_EQ(EmuBus::Writes("QLA00001"), 0);
}

TEST_F(TwoKits, AnUnknownSerialNamesTheKitsThere) {
  auto driver = MakeLibftdiDriver();
  ManualClock clock;
  Kit kit(*driver, clock);
  const Outcome<> open = kit.Open(KitSelector::WithSerial("QLC00003"));
  EXPECT_EQ(open.result, Result::NotOpened);
  ASSERT_EQ(open.notices.List().size(), 1u);
  EXPECT_EQ(open.notices.List()[0].message.text, "Error: Could not open a device");
  EXPECT_EQ(ShownText(open.notices.List()[0].message.detail),
            "No kit with the serial number QLC00003 is attached.\n"
            "The kits attached: QLA00001, QLB00002 (index 0 to 1).");
}

}  // namespace
}  // namespace quillon::test
