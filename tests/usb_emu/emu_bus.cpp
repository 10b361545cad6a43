#include "tests/usb_emu/emu_bus.h"

#include <dlfcn.h>

#include <cstdlib>

namespace quillon::test {
namespace {

template <typename Fn>
Fn Find(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_DEFAULT, name));
}

using ReplugFn = void (*)();
using RegistersFn = int (*)(const char*, unsigned char*, unsigned char*);
using CountFn = int (*)(const char*);

const char* const kVariables[] = {"KITS",       "PLUG",  "UNPLUG",   "FAIL_AFTER_WRITES", "STALL_BITMODES",
                                  "OPEN_ERROR", "TRACE", "SHARE_DIR"};

const char* SerialOrFirst(const std::string& serial) { return serial.empty() ? nullptr : serial.c_str(); }

}  // namespace

bool EmuBus::Loaded() { return Find<ReplugFn>("quillon_usb_emu_replug") != nullptr; }

void EmuBus::Plug(const std::map<std::string, std::string>& settings) {
  for (const char* variable : kVariables) {
    const std::string name = std::string("QUILLON_USB_EMU_") + variable;
    const auto it = settings.find(variable);
    if (it == settings.end()) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), it->second.c_str(), 1);
    }
  }
  if (auto replug = Find<ReplugFn>("quillon_usb_emu_replug")) replug();
}

bool EmuBus::Registers(const std::string& serial, unsigned char& config, unsigned char& trim) {
  auto registers = Find<RegistersFn>("quillon_usb_emu_registers");
  return registers != nullptr && registers(SerialOrFirst(serial), &config, &trim) == 0;
}

bool EmuBus::Unplugged(const std::string& serial) {
  auto unplugged = Find<CountFn>("quillon_usb_emu_unplugged");
  return unplugged != nullptr && unplugged(SerialOrFirst(serial)) == 1;
}

int EmuBus::Writes(const std::string& serial) {
  auto writes = Find<CountFn>("quillon_usb_emu_writes");
  return writes != nullptr ? writes(SerialOrFirst(serial)) : -1;
}

}  // namespace quillon::test
