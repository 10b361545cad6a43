#include "cli/help_text.h"

#include <algorithm>

#include "options/driver_table.h"
#include "options/kit_option_help.h"

#ifndef QUILLON_VERSION
#define QUILLON_VERSION "0"
#endif

namespace quillon::cli {
namespace {

std::string ConfigFileName() {
#if defined(_WIN32)
  return "%APPDATA%\\Quillon\\quillonctl.conf";
#else
  return "$XDG_CONFIG_HOME/quillon/quillonctl.conf\n  (~/.config/quillon/quillonctl.conf when XDG_CONFIG_HOME is not set)";
#endif
}

// "libftdi", padded to the column of the example's comments.
std::string DriverExample() {
  std::string name(DefaultDriverName());
  name.resize(std::max<std::size_t>(name.size() + 1, 19), ' ');
  return name;
}

}  // namespace

std::string UsageText() {
  return "Usage: quillonctl [OPTION...] STEP [STEP...]\n"
         "       quillonctl [OPTION...] list\n"
         "       quillonctl config\n"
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
         "                         with the trim capacitor, its trim; read back both. A\n"
         "                         file for the other part (ZT7410 / ZT7410C) is refused,\n"
         "                         nothing written, exit code 3: programming cannot\n"
         "                         change the part\n"
         "                           quillonctl program --from chip.json\n"
         "      --config-only      the file's configuration alone, without its trim, on\n"
         "                         either part\n"
         "                           quillonctl program --from chip.json --config-only\n"
         "  verify FIELD...        compare the chip with the fields given, or with a\n"
         "  verify --from FILE     settings file; write nothing; exit code 3 naming the\n"
         "                         fields that differ\n"
         "                           quillonctl verify --from chip.json\n"
         "  trim N                 program the trim, -127 to 127, and read it back\n"
         "                           quillonctl trim -12\n"
         "  trim read              read the trim\n"
         "  power on|off           switch the target supply\n"
         "  reset hi|lo            drive Reset-B\n"
         "  trig hi|lo|pulse       drive Trig-B, or give it one low pulse\n"
         "                           quillonctl reset lo trig pulse reset hi\n"
         "  run [TIME]             keep the kit running as the steps left it (supply,\n"
         "                         pins) for TIME (500ms, 30s, 5m, 2h; a number alone is\n"
         "                         seconds) or, without one, until Ctrl+C; then the\n"
         "                         session ends as ever, supply off\n"
         "                           quillonctl program --counter 1K run\n"
         "                           quillonctl trim 12 run 30s verify --counter 1K\n"
         "  Several steps, one session:\n"
         "                           quillonctl power on read trim 12 trim read\n"
         "  list                   the kits the driver can reach: index, serial number,\n"
         "                         USB path, description, driver, why a kit cannot be\n"
         "                         opened, and which kits share a serial number; no kit\n"
         "                         at all is exit code 1\n"
         "                           quillonctl list\n"
         "  config                 the configuration file's path and what it sets\n"
         "\n"
         "Options:\n" +
         KitChoiceHelp() +
         "                           quillonctl --driver d2xx read\n"
         "                           quillonctl --device FT3ABC12 read\n"
         "                           quillonctl --index 1 read\n"
         "                           quillonctl --usb-path 1-4.2 read\n"
         "                           quillonctl --trace bus.vcd trig pulse\n"
         "  --all                  the steps on every kit the driver lists, all at once\n"
         "                         (--trace FILE.vcd: one trace per kit, FILE-SERIAL.vcd)\n"
         "                         (one thread per kit); the exit code is the worst of\n"
         "                         the kits' (2, then 1, 3, 4); progress on standard\n"
         "                         output (a line per kit kept in place on a terminal\n"
         "                         with a row for each, else a line per change), then a\n"
         "                         summary; with --json one record per kit instead\n"
         "                           quillonctl --all program --from chip.json\n"
         "  --watch                with --all: then each kit once each time it is plugged\n"
         "                         in (known by its USB path), until Ctrl+C; --report\n"
         "                         appends each record to FILE as its kit finishes;\n"
         "                         exit code 0 unless a kit failed, then the worst\n"
         "                           quillonctl --all --watch --report run.jsonl \\\n"
         "                             program --from golden.json\n"
         "  --retry N              with --all: a kit that could not be reached (exit\n"
         "                         code 1) runs its steps again, up to N times (1-10)\n"
         "  --report FILE          with --all: one record per kit in FILE (serial, USB\n"
         "                         path, part, registers before, programmed, read back,\n"
         "                         verified, error, time taken, when, the version, the\n"
         "                         settings file, the backup), each as its kit\n"
         "                         finishes, into .FILE.PID-N.new beside FILE, which\n"
         "                         replaces FILE at the end (a killed batch's records\n"
         "                         stay there; the next batch says where)\n"
         "  --report-format jsonl|csv\n"
         "                         JSON Lines (the default) or CSV with a header line\n"
         "                           quillonctl --all --report batch.csv \\\n"
         "                             --report-format csv program --counter 1K\n"
         "  --backup DIR           before the first step that writes the chip, save what\n"
         "                         it holds in DIR as SERIAL-YYYYMMDD-HHMMSS.json;\n"
         "                         'program --from' that file undoes the session\n"
         "                           quillonctl --backup ~/backups program --counter 1K\n"
         "  --dry-run              open and read, then show what program and trim would\n"
         "                         write, field by field, and what power, reset, trig\n"
         "                         and run would do; write nothing\n"
         "                           quillonctl --dry-run program --from chip.json\n"
         "  -v, --verbose          each chip operation's outcome, bus calls and time on\n"
         "                         standard error\n"
         "  --log FILE             append what the call does, line by line with the\n"
         "                         time, to FILE (kept as it grows; never replaced)\n"
         "  --json                 one JSON object per step on standard output\n"
         "                           quillonctl --json read\n"
         "  --quiet                print nothing but errors\n"
         "                           quillonctl --quiet program --from chip.json\n"
         "  --no-config            read no configuration file (below)\n"
         "  --help                 show this help and exit\n"
         "  --version              show the version and exit\n"
         "\n"
         "Simulated kit (with --driver sim only):\n" +
         SimKitHelp() +
         "  --sim-state FILE       keep the chip's registers in FILE: read at the start\n"
         "                         when it exists (--sim-part, --sim-config and\n"
         "                         --sim-trim override it), written at the end; one\n"
         "                         session at a time (another finds the kit in use)\n"
         "  --sim-no-wait          time passes by the protocol's sleeps alone\n"
         "                           quillonctl --driver sim --sim-kits 8 \\\n"
         "                             --sim-kit QSIM0003,fail-write=900 --all read\n"
         "                           quillonctl --driver sim --sim-part ZT7410 read\n"
         "                           quillonctl --driver sim --sim-state chip.json \\\n"
         "                             --sim-fail-write 100 program --counter 1K\n"
         "\n"
         "Configuration file: " + ConfigFileName() + "\n"
         "  Defaults for the options above, in INI form; an option given on the command\n"
         "  line wins, and --no-config leaves the file unread:\n"
         "    [defaults]\n"
         "    driver = " + DriverExample() + "# --driver\n"
         "    backup = ~/kit-backups      # --backup\n"
         "    log = ~/quillon.log         # --log\n"
         "    report = batch.jsonl        # --report, for --all runs only\n"
         "    [aliases]\n"
         "    bench3 = FT3ABC12           # then: quillonctl --device bench3 read\n"
         "  A comment begins with # or ; at the start of a line or after a blank. A bad\n"
         "  file stops every call (exit code 2) naming its line.\n"
         "\n"
         "Exit codes:\n"
         "  0  done\n"
         "  1  the kit or the chip could not be reached: no library, no kit (also for\n"
         "     list), a serial number two kits share, a failed write, a bus call the\n"
         "     kit refused, reads of the chip that never agree\n"
         "  2  usage: a bad step, option or value, a bad settings or configuration\n"
         "     file, or a file that cannot be written\n"
         "  3  what was read back differs from what was programmed, verify found the\n"
         "     chip different, or program --from refused a file of the other part\n"
         "  4  trim on a part without the internal trim capacitor (ZT7410)\n"
         "  5  standard output could not be written (a full disk): stopped\n"
         "  130, 143, 129, 141\n"
         "     stopped by SIGINT (Ctrl+C), SIGTERM, SIGHUP or SIGPIPE (standard output\n"
         "     closed): the step under way ended, the kit was closed with the supply\n"
         "     off and the files written were kept; the process ends by the signal.\n"
         "     Ctrl+C ending a run without a time is its normal end: exit code 0\n"
         "  131, 138, 140, 142, 154, 155, 152\n"
         "     stopped in the same way by SIGQUIT (Ctrl+\\), SIGUSR1, SIGUSR2, SIGALRM,\n"
         "     SIGVTALRM, SIGPROF or SIGXCPU (a CPU time limit)\n"
         "  On Windows: Ctrl+C 130, Ctrl+Break 131, the console window closed 129,\n"
         "  log-off or shut-down 143\n";
}

std::string VersionText() { return "quillonctl (Quillon) " QUILLON_VERSION "\n"; }

}  // namespace quillon::cli
