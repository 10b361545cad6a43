// The binding over the real loading path: fake D2XX libraries built by the
// test suite, loaded by file name through D2xxLibraryDriver.

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chip/kit.h"
#include "fake_d2xx_paths.h"
#include "link/d2xx_binding.h"
#include "link/d2xx_library_driver.h"
#include "link/pin_driver.h"
#include "link/printable_text.h"
#include "tests/link/guarded_calls.h"
#include "tests/support/outcome_print.h"

namespace quillon::test {
namespace {

using Texts = std::vector<std::string>;

#if defined(_WIN32)
void* OpenFake(const char* path) { return ::LoadLibraryA(path); }
void* FakeSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}
void* AlreadyLoaded(const char* path) { return ::GetModuleHandleA(path); }
#else
void* OpenFake(const char* path) { return ::dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* FakeSymbol(void* library, const char* name) { return ::dlsym(library, name); }
void* AlreadyLoaded(const char* path) { return ::dlopen(path, RTLD_NOW | RTLD_NOLOAD); }
#endif

// The test's own handle on a loaded fake: its control exports. Opening a
// file that is already loaded gives the same library, so this sees the state
// that the binding's calls leave behind.
class FakeLibrary {
 public:
  explicit FakeLibrary(const char* path) : handle_(OpenFake(path)) {}
  void* Handle() const { return handle_; }
  void Reset() { Sym<void (*)()>("fake_d2xx_reset")(); }
  void SetStatus(const char* entry, FT_STATUS status) {
    Sym<void (*)(const char*, FT_STATUS)>("fake_d2xx_set_status")(entry, status);
  }
  void SetPins(UCHAR pins) { Sym<void (*)(UCHAR)>("fake_d2xx_set_pins")(pins); }
  int Calls(const char* entry) { return Sym<int (*)(const char*)>("fake_d2xx_calls")(entry); }
  std::string Log() { return Sym<const char* (*)()>("fake_d2xx_log")(); }
  FT_HANDLE Device() { return Sym<FT_HANDLE (*)()>("fake_d2xx_device")(); }

 private:
  template <typename Fn>
  Fn Sym(const char* name) {
    void* symbol = handle_ != nullptr ? FakeSymbol(handle_, name) : nullptr;
    if (symbol == nullptr) throw std::runtime_error(std::string("fake control missing: ") + name);
    return reinterpret_cast<Fn>(symbol);
  }
  void* handle_;
};

constexpr const char* kAbsentLibrary = "/nonexistent-quillon-dir/libftd2xx.so";

struct LibraryTest : ::testing::Test {
  D2xxBinding d2xx;
  Notices messages;  // what the binding's calls noted
};

TEST_F(LibraryTest, FullLibraryBindsAllTenAndShowsNothing) {
  FakeLibrary fake(kFakeD2xxFull);
  fake.Reset();
  D2xxLibraryDriver driver(kFakeD2xxFull);
  EXPECT_TRUE(d2xx.LoadD2xx(driver, messages));
  EXPECT_TRUE(messages.Empty());
  EXPECT_EQ(d2xx.LibraryHandle(), fake.Handle());
  EXPECT_EQ(Bound(d2xx), (std::array<bool, 10>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(fake.Log(), "");  // binding calls nothing
}

TEST_F(LibraryTest, GuardedCallsPassTheDeviceHandleAndTheirArguments) {
  FakeLibrary fake(kFakeD2xxFull);
  fake.Reset();
  fake.SetPins(0xA5);
  D2xxLibraryDriver driver(kFakeD2xxFull);
  ASSERT_TRUE(d2xx.LoadD2xx(driver, messages));

  ASSERT_EQ(d2xx.D2xxOpen(0, messages), FT_OK);
  EXPECT_EQ(d2xx.DeviceHandle(), fake.Device());
  UCHAR byte = 0x5A;
  DWORD written = 0;
  // The fake refuses any handle but the one it opened.
  EXPECT_EQ(d2xx.D2xxWrite(&byte, 1, &written, messages), FT_OK);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(d2xx.D2xxPurge(FT_PURGE_RX, messages), FT_OK);
  EXPECT_EQ(d2xx.D2xxSetBitMode(0xF7, 0xFF, messages), FT_OK);
  UCHAR pins = 0;
  EXPECT_EQ(d2xx.D2xxGetBitMode(&pins, messages), FT_OK);
  EXPECT_EQ(pins, 0xA5);
  EXPECT_EQ(fake.Log(), "FT_Open 0;FT_Write 5a 1;FT_Purge 1;FT_SetBitMode f7 ff;FT_GetBitMode;");
  EXPECT_TRUE(messages.Empty());
}

TEST_F(LibraryTest, GuardedCallsReturnTheLibraryStatusUnchanged) {
  FakeLibrary fake(kFakeD2xxFull);
  fake.Reset();
  D2xxLibraryDriver driver(kFakeD2xxFull);
  ASSERT_TRUE(d2xx.LoadD2xx(driver, messages));
  ASSERT_EQ(d2xx.D2xxOpen(0, messages), FT_OK);
  const FT_HANDLE opened = d2xx.DeviceHandle();
  for (FT_STATUS status : {FT_STATUS{7}, FT_STATUS{0xDEADBEEF}, FT_STATUS{1}, FT_STATUS{0}}) {
    for (const GuardedCall& g : GuardedCalls()) {
      SCOPED_TRACE(std::string(g.entry) + " status " + std::to_string(status));
      fake.SetStatus(g.entry, status);
      EXPECT_EQ(g.call(d2xx, messages), status);
    }
  }
  EXPECT_EQ(d2xx.DeviceHandle(), opened);
  EXPECT_TRUE(messages.Empty()) << "a bound call's status is the caller's to judge";
}

TEST_F(LibraryTest, LinkStartThroughTheLibrary) {
  FakeLibrary fake(kFakeD2xxFull);
  fake.Reset();
  D2xxLibraryDriver driver(kFakeD2xxFull);
  ManualClock clock;
  Kit kit(driver, clock);
  const Outcome<> open = kit.Open();
  EXPECT_EQ(open.result, Result::Done);
  EXPECT_TRUE(open.notices.Empty());
  EXPECT_EQ(fake.Log(),
            "FT_Open 0;"
            "FT_Write 00 1;FT_SetBitMode f7 ff;FT_Write 80 1;FT_SetBitMode f7 ff;"
            "FT_Write 80 1;FT_SetBitMode f7 ff;FT_Write 00 1;"
            "FT_Write 00 1;FT_SetBitMode f7 ff;FT_Write 80 1;"
            "FT_Write 80 1;FT_SetBitMode f7 ff;FT_Write 00 1;");
}

TEST_F(LibraryTest, OpenFailureEndsTheLinkAtTheFirstWriteOfLinkStart) {
  FakeLibrary fake(kFakeD2xxFull);
  fake.Reset();
  fake.SetStatus("FT_Open", FT_DEVICE_NOT_FOUND);
  D2xxLibraryDriver driver(kFakeD2xxFull);
  ManualClock clock;
  Kit kit(driver, clock);
  ASSERT_TRUE(kit.Bind().Succeeded());
  const Outcome<FT_STATUS> open = kit.OpenDevice();
  EXPECT_EQ(open.result, Result::NotOpened);
  EXPECT_EQ(open.value, FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(open.notices.Texts(), Texts{"Error: Could not open a device"});
  EXPECT_EQ(kit.Binding().DeviceHandle(), nullptr);
  const Outcome<> start = kit.StartLink();
  EXPECT_EQ(start.result, Result::LinkFailed);
  ASSERT_TRUE(start.linkFailure.has_value());
  EXPECT_EQ(start.linkFailure->message, "Error writing data to target.");
  EXPECT_EQ(start.notices.Texts(), Texts{"Error writing data to target."});
  const Outcome<> close = kit.Close();
  EXPECT_EQ(close.result, Result::LinkFailed);
  EXPECT_TRUE(close.notices.Empty());
  EXPECT_EQ(fake.Log(), "FT_Open 0;FT_Write 00 1;");
}

// No library: the load failure, then every guarded call notes its unbound
// entry point and returns 1.
TEST_F(LibraryTest, AbsentLibraryLeavesEveryEntryPointUnbound) {
  D2xxLibraryDriver driver(kAbsentLibrary);
  EXPECT_FALSE(d2xx.LoadD2xx(driver, messages));
  EXPECT_EQ(messages.Texts(), Texts{D2xxLibraryDriver::LoadFailureMessage()});
  EXPECT_EQ(d2xx.LibraryHandle(), nullptr);
  EXPECT_EQ(Bound(d2xx), (std::array<bool, 10>{}));
  for (const GuardedCall& g : GuardedCalls()) {
    SCOPED_TRACE(g.entry);
    Notices notices;
    EXPECT_EQ(g.call(d2xx, notices), 1u);
    EXPECT_EQ(notices.Texts(), Texts{g.unboundMessage});
  }
  EXPECT_EQ(d2xx.DeviceHandle(), nullptr);
}

// What the user is told at start-up without a library, step by step, for a
// front end that goes on after a failed step.
TEST_F(LibraryTest, AbsentLibraryStartUpOrder) {
  D2xxLibraryDriver driver(kAbsentLibrary);
  ManualClock clock;
  Kit kit(driver, clock);
  const Outcome<> bind = kit.Bind();
  EXPECT_EQ(bind.result, Result::NotBound);
  EXPECT_EQ(bind.notices.Texts(), Texts{D2xxLibraryDriver::LoadFailureMessage()});
  const Outcome<FT_STATUS> open = kit.OpenDevice();
  EXPECT_EQ(open.result, Result::NotOpened);
  EXPECT_EQ(open.value, 1u);
  EXPECT_EQ(open.notices.Texts(), (Texts{"FT_Open is not valid!", "Error: Could not open a device"}));
  const Outcome<> start = kit.StartLink();
  EXPECT_EQ(start.result, Result::LinkFailed);
  ASSERT_TRUE(start.linkFailure.has_value());
  EXPECT_EQ(start.linkFailure->message, "Error writing data to target.");
  EXPECT_EQ(start.notices.Texts(), (Texts{"FT_Write is not valid!", "Error writing data to target."}));

  // Open stops at the first step that does not succeed.
  Kit again(driver, clock);
  const Outcome<> whole = again.Open();
  EXPECT_EQ(whole.result, Result::NotBound);
  EXPECT_EQ(whole.notices, bind.notices);
}

// The text the user sees when the library cannot be loaded, letter for
// letter, with the library's file name.
TEST(LoadFailureMessage, IsThisSystemsText) {
#if defined(_WIN32)
  EXPECT_STREQ(D2xxLibraryDriver::DefaultFileName(), "Ftd2xx.dll");
  EXPECT_EQ(D2xxLibraryDriver::LoadFailureMessage(),
            "Error: Can't Load ftd2xx.dll drivers.  \n\n"
            "        Connect a DLP-USB245M board, and\n"
            "        direct the wizard to the location of the DLL files when \n"
            "        prompted and run this program again. \n\n"
            "        If the VCP drivers are installed, they must first be \n"
            "        uninstalled using the uninstall program located in the \n"
            "        folder that contains the VCP drivers.");
#else
  EXPECT_STREQ(D2xxLibraryDriver::DefaultFileName(), "libftd2xx.so");
  EXPECT_EQ(D2xxLibraryDriver::LoadFailureMessage(),
            "Error: Can't Load libftd2xx.so drivers.  \n\n"
            "        Install FTDI's D2XX library for Linux, put libftd2xx.so\n"
            "        in a folder the dynamic loader searches (or name that \n"
            "        folder in LD_LIBRARY_PATH) and run this program again. \n\n"
            "        If the kernel's ftdi_sio serial driver holds the board, \n"
            "        unload it first (sudo rmmod ftdi_sio), or use the \n"
            "        libftdi driver instead (--driver libftdi).");
#endif
}

#if defined(_WIN32)
// The default driver finds the vendor's file name in the program's own
// folder, where the build puts a fake under that name.
TEST_F(LibraryTest, DefaultDriverLoadsTheVendorFileNameFromTheProgramsFolder) {
  D2xxLibraryDriver driver;
  EXPECT_EQ(driver.FileName(), "Ftd2xx.dll");
  EXPECT_TRUE(d2xx.LoadD2xx(driver, messages));
  EXPECT_TRUE(messages.Empty());
  EXPECT_EQ(d2xx.LibraryHandle(), AlreadyLoaded(kFakeD2xxBareName));
}
#else
// The default driver finds the vendor's file name through the loader's
// search; ctest puts the folder of a fake under that name on the path.
TEST_F(LibraryTest, DefaultDriverLoadsTheVendorFileNameThroughTheLoaderSearch) {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  if (path == nullptr || std::string(path).find(kFakeD2xxBareNameDir) == std::string::npos) {
    GTEST_SKIP() << "needs LD_LIBRARY_PATH=" << kFakeD2xxBareNameDir << " (ctest sets it)";
  }
  D2xxLibraryDriver driver;
  EXPECT_EQ(driver.FileName(), "libftd2xx.so");
  EXPECT_TRUE(d2xx.LoadD2xx(driver, messages));
  EXPECT_TRUE(messages.Empty());
  EXPECT_EQ(d2xx.LibraryHandle(), AlreadyLoaded(kFakeD2xxBareName));
}
#endif

// A library lacking one entry point: its message, the ones before it bound,
// it and all after it unbound, the library kept; a guarded call on an
// unbound entry point calls nothing in the library, although it exports it.
struct LackingOne : LibraryTest, ::testing::WithParamInterface<int> {};

TEST_P(LackingOne, StopsAtTheMissingEntryPoint) {
  const int missing = GetParam();
  FakeLibrary fake(kFakeD2xxLacking[missing]);
  fake.Reset();
  D2xxLibraryDriver driver(kFakeD2xxLacking[missing]);
  EXPECT_FALSE(d2xx.LoadD2xx(driver, messages));
  EXPECT_EQ(messages.Texts(), Texts{"Error: Can't Find " + std::string(kEntryPointNames[missing])});
  EXPECT_EQ(d2xx.LibraryHandle(), fake.Handle());
  const std::array<bool, 10> bound = Bound(d2xx);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bound[i], i < missing) << kEntryPointNames[i];

  for (const GuardedCall& g : GuardedCalls()) {
    SCOPED_TRACE(g.entry);
    Notices notices;
    const FT_STATUS status = g.call(d2xx, notices);
    if (bound[g.index]) {
      EXPECT_EQ(fake.Calls(g.entry), 1);
      EXPECT_TRUE(notices.Empty());
    } else {
      EXPECT_EQ(status, 1u);
      EXPECT_EQ(fake.Calls(g.entry), 0);
      EXPECT_EQ(notices.Texts(), Texts{g.unboundMessage});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachEntryPoint, LackingOne, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(kEntryPointNames[info.param]);
                         });

// Lacking FT_OpenEx: the device opens and takes writes, but every bit-mode
// call is noted twice over (unbound, and refused) and reaches nothing.
TEST_F(LibraryTest, LackingOpenExOpensAndWritesButNeverSetsTheBitMode) {
  const int openEx = 3;
  ASSERT_EQ(kEntryPointNames[openEx], "FT_OpenEx");
  FakeLibrary fake(kFakeD2xxLacking[openEx]);
  fake.Reset();
  D2xxLibraryDriver driver(kFakeD2xxLacking[openEx]);
  ManualClock clock;
  Kit kit(driver, clock);
  const Outcome<> bind = kit.Bind();
  EXPECT_EQ(bind.result, Result::NotBound);
  EXPECT_EQ(bind.notices.Texts(), Texts{"Error: Can't Find FT_OpenEx"});
  EXPECT_EQ(kit.OpenDevice().value, FT_OK);
  const Outcome<> start = kit.StartLink();
  EXPECT_EQ(start.result, Result::BusRefused);
  EXPECT_EQ(start.refusedCalls, 5);
  EXPECT_EQ(start.notices.List(),
            (std::vector<Notice>{{Message{"FT_SetBitMode is not valid!", ""}, 5},
                                 {Message{"Could not enable Bit-Bang mode.", ""}, 5}}));
  // Pacing steps without their bit-mode call make no write.
  EXPECT_EQ(fake.Log(), "FT_Open 0;FT_Write 00 1;FT_Write 00 1;FT_Write 00 1;FT_Write 00 1;");
  EXPECT_EQ(fake.Calls("FT_SetBitMode"), 0);
  EXPECT_EQ(clock.SleptMs(), 50);
}

// The optional device list: two kits, the second held by another process.
TEST(D2xxKitList, ListsEachKitWithItsStringsAndWhoHoldsIt) {
  FakeLibrary fake(kFakeD2xxFull);
  fake.Reset();
  D2xxLibraryDriver driver(kFakeD2xxFull);
  const KitList list = driver.ListKits();
  ASSERT_TRUE(list.available) << list.error;
  ASSERT_EQ(list.kits.size(), 2u);
  EXPECT_EQ(list.kits[0].index, 0);
  EXPECT_EQ(list.kits[0].serial, "FTQ00001");
  EXPECT_EQ(list.kits[0].description, "DLP-USB245M");
  EXPECT_EQ(list.kits[0].driver, "d2xx");
  EXPECT_TRUE(list.kits[0].reachable);
  EXPECT_EQ(list.kits[1].serial, "FTQ00002");
  EXPECT_FALSE(list.kits[1].reachable);
  EXPECT_EQ(list.kits[1].reason, OpenFailureReason::InUse);
  EXPECT_EQ(list.kits[1].whyNot,
            "The kit is in use by another program: another Quillon panel, quillonctl run or script has it open.");
}

// Opening the kit another process has: the device list's opened flag tells
// it from a missing permission or a kernel driver, by index and by serial
// number alike.
TEST(D2xxKitList, AKitAnotherProgramHasOpenIsInUse) {
  for (const KitSelector& selector : {KitSelector::WithIndex(1), KitSelector::WithSerial("FTQ00002")}) {
    SCOPED_TRACE(selector.BySerial() ? "by serial number" : "by index");
    FakeLibrary fake(kFakeD2xxFull);
    fake.Reset();
    D2xxLibraryDriver driver(kFakeD2xxFull);
    ManualClock clock;
    Kit kit(driver, clock);
    ASSERT_TRUE(kit.Bind().Succeeded());
    const Outcome<FT_STATUS> open = kit.OpenDevice(selector);
    EXPECT_EQ(open.result, Result::NotOpened);
    EXPECT_EQ(open.value, FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(open.notices.List(),
              (std::vector<Notice>{{Message{"Error: Could not open a device",
                                            "The kit is in use by another program: another Quillon panel, "
                                            "quillonctl run or script has it open.\n"
                                            "Wait until that program ends, or close it, and try again; or choose "
                                            "another kit.\n\n"
                                            "D2XX: FT_Open returned 3 (FT_DEVICE_NOT_OPENED); the device list "
                                            "marks the kit open (FT_FLAGS_OPENED)"},
                                    1}}));
    EXPECT_EQ(fake.Calls("FT_Write"), 0);
  }
}

// The same status on a kit the list does not mark open: on Linux the
// library's own trouble (ftdi_sio, permissions), as before.
TEST(D2xxKitList, AKitNotMarkedOpenIsNotInUse) {
  FakeLibrary fake(kFakeD2xxFull);
  fake.Reset();
  fake.SetStatus("FT_Open", FT_DEVICE_NOT_OPENED);
  D2xxLibraryDriver driver(kFakeD2xxFull);
  ManualClock clock;
  Kit kit(driver, clock);
  ASSERT_TRUE(kit.Bind().Succeeded());
  const Outcome<FT_STATUS> open = kit.OpenDevice();
  ASSERT_EQ(open.notices.List().size(), 1u);
  const std::string detail = open.notices.List()[0].message.detail;
  EXPECT_EQ(detail.find("in use by another program"), std::string::npos) << detail;
  EXPECT_NE(detail.find("D2XX: FT_Open returned 3 (FT_DEVICE_NOT_OPENED)"), std::string::npos) << detail;
}

TEST(D2xxKitList, ALibraryWithoutTheListStillOpensByIndex) {
  FakeLibrary fake(kFakeD2xxNoDeviceList);
  fake.Reset();
  D2xxLibraryDriver driver(kFakeD2xxNoDeviceList);
  const KitList list = driver.ListKits();
  EXPECT_FALSE(list.available);
  EXPECT_EQ(list.error,
            "this D2XX library has no device list (FT_CreateDeviceInfoList, FT_GetDeviceInfoDetail): it opens a "
            "kit by index only");
  ManualClock clock;
  Kit kit(driver, clock);
  const Outcome<> open = kit.Open();
  EXPECT_EQ(open.result, Result::Done);
  EXPECT_TRUE(open.notices.Empty());
}

TEST(D2xxKitList, ABrokenListSaysWhat) {
  FakeLibrary fake(kFakeD2xxFull);
  fake.Reset();
  fake.SetStatus("FT_CreateDeviceInfoList", FT_IO_ERROR);
  D2xxLibraryDriver driver(kFakeD2xxFull);
  const KitList list = driver.ListKits();
  EXPECT_FALSE(list.available);
  EXPECT_EQ(list.error, "D2XX: FT_CreateDeviceInfoList returned 4 (FT_IO_ERROR)");
}

TEST(D2xxKitList, OpensBySerialNumberThroughOpenEx) {
  FakeLibrary fake(kFakeD2xxFull);
  fake.Reset();
  D2xxLibraryDriver driver(kFakeD2xxFull);
  ManualClock clock;
  Kit kit(driver, clock);
  ASSERT_TRUE(kit.Bind().Succeeded());
  const Outcome<FT_STATUS> open = kit.OpenDevice(KitSelector::WithSerial("FTQ00001"));
  EXPECT_EQ(open.result, Result::Done);
  EXPECT_EQ(open.value, FT_OK);
  // The list first, so a serial number two kits share is refused before
  // either is opened.
  EXPECT_EQ(fake.Log(),
            "FT_CreateDeviceInfoList;FT_GetDeviceInfoDetail 0;FT_GetDeviceInfoDetail 1;FT_OpenEx FTQ00001 1;");
  EXPECT_EQ(kit.Binding().DeviceHandle(), fake.Device());
}

TEST(D2xxKitList, AnUnknownSerialNamesTheKitsThere) {
  FakeLibrary fake(kFakeD2xxFull);
  fake.Reset();
  D2xxLibraryDriver driver(kFakeD2xxFull);
  ManualClock clock;
  Kit kit(driver, clock);
  ASSERT_TRUE(kit.Bind().Succeeded());
  const Outcome<FT_STATUS> open = kit.OpenDevice(KitSelector::WithSerial("FTQ99999"));
  EXPECT_EQ(open.result, Result::NotOpened);
  EXPECT_EQ(open.value, FT_DEVICE_NOT_FOUND);
  ASSERT_EQ(open.notices.List().size(), 1u);
  EXPECT_EQ(open.notices.List()[0].message.text, "Error: Could not open a device");
  EXPECT_EQ(ShownText(open.notices.List()[0].message.detail),
            "No kit with the serial number FTQ99999 is attached.\n"
            "The kits attached: FTQ00001, FTQ00002 (index 0 to 1).");
}

}  // namespace
}  // namespace quillon::test
