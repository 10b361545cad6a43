#include "cli/help_text.h"

#include "chip/driver_table.h"

#ifndef QUILLON_VERSION
#define QUILLON_VERSION "0"
#endif

namespace quillon::cli {

std::string UsageText() {
  std::string drivers;
  for (const DriverRow& row : DriverTable()) {
    std::string name(row.name);
    name.resize(10, ' ');
    drivers += "                         " + name + std::string(row.description) + "\n";
  }
  return "Usage: quillonctl [OPTION...] STEP [STEP...]\n"
         "\n"
         "Reads and programs a ZT7410 / ZT7410C timer chip on its evaluation kit. The\n"
         "steps run in the order given, in one session with the kit. A step that needs\n"
         "the chip switches the target supply on first; it goes off when the session\n"
         "ends. The whole command line (and every settings file) is checked before the\n"
         "kit is opened. The first step that fails ends the session.\n"
         "\n"
         "Steps:\n"
         "  read [--save FILE]     read the configuration register; --save also reads the\n"
         "                         trim (on a ZT7410C) and writes both to a settings file\n"
         "                           quillonctl read --save chip.json\n"
         "  program FIELD...       program the fields given, keep the others as the chip\n"
         "                         holds them, read back and compare:\n"
         "      --counter 1|10|100|1K|10K|100K|1M\n"
         "      --mode astable|monostable\n"
         "      --power micro|low\n"
         "      --trip standard|low\n"
         "                           quillonctl program --counter 1K --mode monostable\n"
         "  program --from FILE    program a settings file's configuration and, on a part\n"
         "                         with the trim capacitor, its trim; read back both\n"
         "                           quillonctl program --from chip.json\n"
         "  trim N                 program the trim, -127 to 127, and read it back\n"
         "                           quillonctl trim -12\n"
         "  trim read              read the trim\n"
         "  power on|off           switch the target supply\n"
         "  reset hi|lo            drive Reset-B\n"
         "  trig hi|lo|pulse       drive Trig-B, or give it one low pulse\n"
         "                           quillonctl reset lo trig pulse reset hi\n"
         "  Several steps, one session:\n"
         "                           quillonctl power on read trim 12 trim read\n"
         "\n"
         "Options:\n"
         "  --driver NAME          how to reach the kit (default: " +
         std::string(DefaultDriverName()) + ")\n" + drivers +
         "                           quillonctl --driver d2xx read\n"
         "  --trace FILE           record every bus call to FILE, a VCD waveform\n"
         "                           quillonctl --trace bus.vcd trig pulse\n"
         "  --json                 one JSON object per step on standard output\n"
         "                           quillonctl --json read\n"
         "  --quiet                print nothing but errors\n"
         "                           quillonctl --quiet program --from chip.json\n"
         "  --help                 show this help and exit\n"
         "  --version              show the version and exit\n"
         "\n"
         "Simulated kit (with --driver sim only):\n"
         "  --sim-part PART        the chip: ZT7410 or ZT7410C (default)\n"
         "  --sim-config BYTE      what the configuration register holds (0 to 0x7F)\n"
         "  --sim-trim N           what the trim holds, -127 to 127 (default 0)\n"
         "  --sim-state FILE       keep the chip's registers in FILE: read at the start\n"
         "                         when it exists (the options above override it),\n"
         "                         written at the end\n"
         "  --sim-fail-write N     the N-th bus write fails (the board is pulled out)\n"
         "  --sim-fail-pin-read N  the N-th read of the bus lines fails\n"
         "  --sim-stuck MASK:BITS  configuration bits in MASK always read as in BITS\n"
         "  --sim-flicker MASK     configuration bits in MASK flip on every other read\n"
         "  --sim-no-wait          time passes by the protocol's sleeps alone: no real waits\n"
         "                           quillonctl --driver sim --sim-part ZT7410 read\n"
         "                           quillonctl --driver sim --sim-state chip.json \\\n"
         "                             --sim-fail-write 100 program --counter 1K\n"
         "\n"
         "Exit codes:\n"
         "  0  done\n"
         "  1  the kit or the chip could not be reached: no library, no kit, a failed\n"
         "     write, a bus call the kit refused, reads of the chip that never agree\n"
         "  2  usage: a bad step, option or value, or a bad settings file\n"
         "  3  what was read back differs from what was programmed\n"
         "  4  trim on a part without the internal trim capacitor (ZT7410)\n";
}

std::string VersionText() { return "quillonctl (Quillon) " QUILLON_VERSION "\n"; }

}  // namespace quillon::cli
