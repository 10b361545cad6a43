// libftdi1's own calls for each vendor request the emulated FT245BM
// answers, with the values a real one gives back; what it does not have
// (the EEPROM, other ports) it refuses as the chip does.

#include <ftdi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/usb_emu/emu_bus.h"

namespace quillon::test {
namespace {

struct VendorRequests : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(EmuBus::Loaded()) << "run with the emulation's folder first in LD_LIBRARY_PATH";
    EmuBus::Plug();
    ftdi = ftdi_new();
    ASSERT_NE(ftdi, nullptr);
    ASSERT_EQ(ftdi_usb_open(ftdi, 0x0403, 0x6001), 0) << ftdi_get_error_string(ftdi);
  }
  void TearDown() override {
    if (ftdi != nullptr) ftdi_free(ftdi);
    EmuBus::Plug();
  }
  ftdi_context* ftdi = nullptr;
};

struct RequestCase {
  const char* call;
  std::function<int(ftdi_context*)> run;
  int result;
};

TEST_F(VendorRequests, EachCallGetsTheChipsAnswer) {
  const RequestCase cases[] = {
      {"ftdi_usb_reset", [](ftdi_context* f) { return ftdi_usb_reset(f); }, 0},
      {"ftdi_tciflush", [](ftdi_context* f) { return ftdi_tciflush(f); }, 0},
      {"ftdi_tcoflush", [](ftdi_context* f) { return ftdi_tcoflush(f); }, 0},
      {"ftdi_setdtr_rts", [](ftdi_context* f) { return ftdi_setdtr_rts(f, 1, 0); }, 0},
      {"ftdi_setflowctrl", [](ftdi_context* f) { return ftdi_setflowctrl(f, SIO_RTS_CTS_HS); }, 0},
      {"ftdi_set_baudrate", [](ftdi_context* f) { return ftdi_set_baudrate(f, 115200); }, 0},
      {"ftdi_set_line_property", [](ftdi_context* f) { return ftdi_set_line_property(f, BITS_8, STOP_BIT_1, NONE); },
       0},
      {"ftdi_set_event_char", [](ftdi_context* f) { return ftdi_set_event_char(f, 'E', 1); }, 0},
      {"ftdi_set_error_char", [](ftdi_context* f) { return ftdi_set_error_char(f, 'X', 0); }, 0},
      {"ftdi_set_latency_timer", [](ftdi_context* f) { return ftdi_set_latency_timer(f, 2); }, 0},
      {"ftdi_get_latency_timer after setting 2",
       [](ftdi_context* f) {
         unsigned char latency = 0;
         return ftdi_get_latency_timer(f, &latency) == 0 ? latency : -1;
       },
       2},
      {"ftdi_poll_modem_status",
       [](ftdi_context* f) {
         unsigned short status = 0;
         return ftdi_poll_modem_status(f, &status) == 0 ? status : -1;
       },
       0x6001},
      {"ftdi_set_bitmode", [](ftdi_context* f) { return ftdi_set_bitmode(f, 0xF7, BITMODE_BITBANG); }, 0},
      {"ftdi_read_pins: the sense line (D3) of an unpowered chip reads high",
       [](ftdi_context* f) {
         unsigned char pins = 0;
         return ftdi_read_pins(f, &pins) == 0 ? pins : -1;
       },
       0x08},
      {"ftdi_disable_bitbang", [](ftdi_context* f) { return ftdi_disable_bitbang(f); }, 0},
      {"ftdi_read_eeprom: not emulated", [](ftdi_context* f) { return ftdi_read_eeprom(f); }, -1},
      {"ftdi_set_interface B on a one-port chip",
       [](ftdi_context* f) {
         ftdi_context other{};
         ftdi_init(&other);
         ftdi_set_interface(&other, INTERFACE_B);
         const int opened = ftdi_usb_open(&other, 0x0403, 0x6001);  // claims interface 1
         ftdi_deinit(&other);
         (void)f;
         return opened;
       },
       -5},
  };
  for (const RequestCase& c : cases) {
    EXPECT_EQ(c.run(ftdi), c.result) << c.call << ": " << ftdi_get_error_string(ftdi);
  }
}

// libftdi's asynchronous calls: the transfers complete from its event loop.
TEST_F(VendorRequests, AsynchronousTransfersCompleteThroughTheEventLoop) {
  ASSERT_EQ(ftdi_set_bitmode(ftdi, 0xF7, BITMODE_BITBANG), 0);
  unsigned char bytes[3] = {0x00, 0x02, 0x06};
  ftdi_transfer_control* write = ftdi_write_data_submit(ftdi, bytes, sizeof bytes);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(ftdi_transfer_data_done(write), 3);
  EXPECT_EQ(EmuBus::Writes(""), 1);
  unsigned char sample[4] = {};
  ftdi_transfer_control* read = ftdi_read_data_submit(ftdi, sample, 1);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(ftdi_transfer_data_done(read), 1);
  EXPECT_EQ(sample[0] & 0xF7, 0x06);  // the lines after the last byte
}

}  // namespace
}  // namespace quillon::test
