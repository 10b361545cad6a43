#include "cli/step_parser.h"

#include <chrono>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "chip/trim_text.h"
#include "options/choice_list.h"
#include "options/kit_options.h"
#include "options/whole_number.h"

namespace quillon::cli {
namespace {


constexpr std::string_view kStepNames[] = {"read",  "program", "verify", "trim", "power",
                                           "reset", "trig",    "run",    "list", "config"};

bool NeedsSupply(const Step& step) {
  return !std::holds_alternative<PowerStep>(step) && !std::holds_alternative<PinStep>(step) &&
         !std::holds_alternative<RunStep>(step);
}

// The longest run with a time: a week.
constexpr std::chrono::hours kLongestRun{24 * 7};

// "30s", "500ms", "5m", "1h", or a number of seconds ("30").
std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return std::nullopt;
  long long number = 0;
  for (std::size_t i = 0; i < digits; ++i) number = number * 10 + (text[i] - '0');
  const std::string_view unit = text.substr(digits);
  std::chrono::milliseconds duration{};
  if (unit == "ms") {
    duration = std::chrono::milliseconds(number);
  } else if (unit.empty() || unit == "s") {
    duration = std::chrono::seconds(number);
  } else if (unit == "m") {
    duration = std::chrono::minutes(number);
  } else if (unit == "h") {
    duration = std::chrono::hours(number);
  } else {
    return std::nullopt;
  }
  if (duration.count() <= 0 || duration > kLongestRun) return std::nullopt;
  return duration;
}

// The most times --retry runs a kit again.
constexpr int kMostRetries = 10;

class Parser {
 public:
  Parser(const std::vector<std::string>& args, const ConfigReader& readConfig) : args_(args), readConfig_(readConfig) {}

  Invocation Run() {
    // --help and --version win wherever they stand, whatever else is wrong.
    for (const std::string& word : args_) {
      if (word == "--help" || word == "-h") return Only(Invocation::Action::Help);
    }
    for (const std::string& word : args_) {
      if (word == "--version") return Only(Invocation::Action::Version);
    }
    while (ok_ && at_ < args_.size()) {
      const std::string& word = args_[at_++];
      if (word.rfind("-", 0) == 0 && !(word.size() > 1 && word[1] >= '0' && word[1] <= '9')) {
        Option(word);
      } else {
        StepWord(word);
      }
    }
    if (ok_) ApplyConfig();
    if (ok_) Check();
    return std::move(result_);
  }

 private:
  Invocation Only(Invocation::Action action) {
    Invocation result;
    result.action = action;
    return result;
  }

  void Fail(std::string error) {
    if (!ok_) return;
    ok_ = false;
    result_.action = Invocation::Action::Error;
    result_.error = std::move(error);
  }

  // The next word, as the value of what names it.
  bool Next(const std::string& what, std::string& value) {
    if (at_ >= args_.size()) {
      Fail(what + " needs a value");
      return false;
    }
    value = args_[at_++];
    return true;
  }

  void StepWord(const std::string& word) {
    std::string value;
    if (word == "list") {
      list_ = true;
    } else if (word == "config") {
      config_ = true;
    } else if (word == "read") {
      result_.steps.emplace_back(ReadStep{});
    } else if (word == "program") {
      result_.steps.emplace_back(ProgramStep{});
    } else if (word == "verify") {
      result_.steps.emplace_back(VerifyStep{});
    } else if (word == "run") {
      RunStep run;
      // A time follows when the next word begins with a digit.
      if (at_ < args_.size() && !args_[at_].empty() && args_[at_][0] >= '0' && args_[at_][0] <= '9') {
        run.durationText = args_[at_++];
        run.duration = ParseDuration(run.durationText);
        if (!run.duration) {
          return Fail("step 'run': '" + run.durationText +
                      "' is not a time from 1ms to 168h, such as 500ms, 30s, 5m or 2h (a number alone is seconds)");
        }
      }
      result_.steps.emplace_back(std::move(run));
    } else if (word == "trim") {
      if (!Next("step 'trim'", value)) return;
      if (value == "read") {
        result_.steps.emplace_back(TrimReadStep{});
        return;
      }
      long long trim = 0;
      if (value.find_first_of("xX") != std::string::npos || !ParseWholeNumber(value, trim)) {  // decimal only
        return Fail("step 'trim': '" + value + "' is neither 'read' nor a whole number from -127 to 127");
      }
      if (trim < kTrimMin || trim > kTrimMax) {
        return Fail("step 'trim': " + value + " is outside -127..127");
      }
      result_.steps.emplace_back(TrimStep{static_cast<int>(trim)});
    } else if (word == "power") {
      if (!Next("step 'power'", value)) return;
      if (value != "on" && value != "off") return Fail("step 'power': '" + value + "' is neither 'on' nor 'off'");
      result_.steps.emplace_back(PowerStep{value == "on"});
    } else if (word == "reset" || word == "trig") {
      const Pin pin = word == "reset" ? Pin::ResetB : Pin::TrigB;
      if (!Next("step '" + word + "'", value)) return;
      PinAction action = PinAction::High;
      if (value == "lo") {
        action = PinAction::Low;
      } else if (value == "pulse" && pin == Pin::TrigB) {
        action = PinAction::Pulse;
      } else if (value != "hi") {
        return Fail("step '" + word + "': '" + value + "' is not " + (pin == Pin::TrigB ? "hi, lo or pulse" : "hi or lo"));
      }
      result_.steps.emplace_back(PinStep{pin, action});
    } else {
      Fail("unknown step '" + word + "' (" + ChoiceList(kStepNames) + ")");
    }
  }

  void Option(const std::string& word) {
    std::string name = word;
    std::string value;
    bool inlineValue = false;
    if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
      inlineValue = true;
    }
    auto flag = [&](bool& field) {
      if (inlineValue) return Fail("option '" + name + "' takes no value");
      field = true;
    };
    auto take = [&]() { return inlineValue || Next("option '" + name + "'", value); };

    Options& o = result_.options;
    if (name == "--json") return flag(o.json);
    if (name == "--quiet") return flag(o.quiet);
    if (name == "--all") return flag(o.all);
    if (name == "--watch") return flag(o.watch);
    if (name == "--dry-run") return flag(o.dryRun);
    if (name == "--verbose" || name == "-v") return flag(o.verbose);
    if (name == "--config-only") {
      ProgramStep* program = StepOf<ProgramStep>(name, "program");
      if (program == nullptr) return;
      if (program->configOnly) return Fail("option '--config-only' is given twice for one 'program'");
      return flag(program->configOnly);
    }
    if (name == "--no-config") return flag(o.noConfig);
    if (name == "--driver") driverGiven_ = true;
    if (name == "--sim-no-wait") {
      OwnSimOption(name);
      return flag(o.simNoWait);
    }
    if (FindKitOption(name) != nullptr) {
      if (!take()) return;
      if (std::string error = ReadKitOption(name, value, o); !error.empty()) Fail(std::move(error));
      return;
    }
    static constexpr std::string_view kValued[] = {"--sim-state", "--save",   "--counter",       "--mode",
                                                   "--power",     "--trip",   "--from",          "--report",
                                                   "--report-format", "--backup", "--retry", "--log"};
    bool valued = false;
    for (std::string_view known : kValued) valued = valued || name == known;
    if (!valued) return Fail("unknown option '" + word + "'");
    if (!take()) return;

    if (name == "--report") {
      if (value.empty()) return Fail("option '--report' needs a file name");
      o.reportPath = value;
    } else if (name == "--report-format") {
      if (value != "jsonl" && value != "csv") {
        return Fail("option '--report-format': '" + value + "' is neither 'jsonl' nor 'csv'");
      }
      o.reportFormat = value == "csv" ? ReportFormat::Csv : ReportFormat::JsonLines;
      reportFormatGiven_ = true;
    } else if (name == "--backup") {
      if (value.empty()) return Fail("option '--backup' needs a folder");
      o.backupDir = value;
    } else if (name == "--log") {
      if (value.empty()) return Fail("option '--log' needs a file name");
      o.logPath = value;
    } else if (name == "--retry") {
      long long retry = 0;
      if (value.find_first_of("xX") != std::string::npos || !ParseWholeNumber(value, retry) || retry < 1 ||
          retry > kMostRetries) {
        return Fail("option '--retry': '" + value + "' is not a whole number from 1 to " +
                    std::to_string(kMostRetries));
      }
      o.retry = static_cast<int>(retry);
    } else if (name == "--sim-state") {
      OwnSimOption(name);
      if (value.empty()) return Fail("option '--sim-state' needs a file name");
      o.simStatePath = value;
    } else if (name == "--save") {
      ReadStep* read = StepOf<ReadStep>(name, "read");
      if (read == nullptr) return;
      if (!read->savePath.empty()) return Fail("option '--save' is given twice for one 'read'");
      if (value.empty()) return Fail("option '--save' needs a file name");
      read->savePath = value;
    } else {
      ProgramOption(name, value);
    }
  }

  template <typename T>
  T* StepOf(const std::string& option, const char* stepName) {
    T* step = result_.steps.empty() ? nullptr : std::get_if<T>(&result_.steps.back());
    if (step == nullptr) Fail("option '" + option + "' belongs after the step '" + stepName + "'");
    return step;
  }

  template <typename T, typename Parse>
  void Field(std::optional<T>& field, const std::string& name, const std::string& value, Parse parse,
             std::span<const std::string_view> names, const std::string& step) {
    if (field) return Fail("option '" + name + "' is given twice for one '" + step + "'");
    const auto parsed = parse(value);
    if (!parsed) return Fail("option '" + name + "': unknown value '" + value + "' (" + ChoiceList(names) + ")");
    field = *parsed;
  }

  // --counter, --mode, --power, --trip and --from, of a program or a verify.
  template <typename T>
  void FieldOption(T& step, const std::string& stepName, const std::string& name, const std::string& value) {
    if (name == "--counter") return Field(step.counter, name, value, ParseCounter, CounterNames(), stepName);
    if (name == "--mode") return Field(step.mode, name, value, ParseOpMode, OpModeNames(), stepName);
    if (name == "--power") return Field(step.power, name, value, ParsePowerMode, PowerModeNames(), stepName);
    if (name == "--trip") return Field(step.trip, name, value, ParseTripLevels, TripLevelNames(), stepName);
    if (!step.fromPath.empty()) return Fail("option '--from' is given twice for one '" + stepName + "'");
    if (value.empty()) return Fail("option '--from' needs a file name");
    step.fromPath = value;
  }

  void ProgramOption(const std::string& name, const std::string& value) {
    Step* last = result_.steps.empty() ? nullptr : &result_.steps.back();
    if (auto* program = last != nullptr ? std::get_if<ProgramStep>(last) : nullptr) {
      return FieldOption(*program, "program", name, value);
    }
    if (auto* verify = last != nullptr ? std::get_if<VerifyStep>(last) : nullptr) {
      return FieldOption(*verify, "verify", name, value);
    }
    Fail("option '" + name + "' belongs after the step 'program' or 'verify'");
  }

  // quillonctl's own --sim-... options apply to --driver sim only, as the shared ones do.
  void OwnSimOption(const std::string& name) {
    if (result_.options.firstSimOption.empty()) result_.options.firstSimOption = name;
  }

  // What the configuration file gives, where the command line gives nothing.
  void ApplyConfig() {
    if (result_.options.noConfig || !readConfig_) return;
    UserConfigRead read = readConfig_();
    if (!read.error.empty()) {
      Fail(std::move(read.error));
      result_.errorHint = "correct the file, or give --no-config to leave it unread";
      return;
    }
    result_.config = std::move(read.config);
    if (config_) return;  // 'config' shows the file; it applies nothing
    const UserConfig& config = *result_.config;
    Options& o = result_.options;
    auto use = [this](const char* key, const std::optional<ConfigValue>& value, std::string& field) {
      if (!value || !field.empty()) return;
      field = value->value;
      result_.fromConfig.push_back({key, value->line});
    };
    if (!driverGiven_) {
      std::string driver;
      use("driver", config.driver, driver);
      if (!driver.empty()) o.driver = driver;
    }
    use("backup", config.backup, o.backupDir);
    use("log", config.log, o.logPath);
    if (o.all) use("report", config.report, o.reportPath);
    if (const ConfigAlias* alias = config.FindAlias(o.kit.serial)) {
      o.kit.serial = alias->serial;
      result_.fromConfig.push_back({"alias " + alias->name, alias->line});
    }
  }

  void Check() {
    const Options& o = result_.options;
    if (o.json && o.quiet) return Fail("options '--json' and '--quiet' exclude each other");
    if (std::string error = CheckKitOptions(o); !error.empty()) return Fail(std::move(error));
    if (o.all && (o.indexGiven || o.kit.BySerial() || o.kit.ByUsbPath())) {
      return Fail("option '--all' takes every kit; give no '--device', '--index' or '--usb-path' with it");
    }
    if (!o.all && (!o.reportPath.empty() || reportFormatGiven_)) {
      return Fail("options '--report' and '--report-format' belong to '--all'");
    }
    if (reportFormatGiven_ && o.reportPath.empty()) return Fail("option '--report-format' needs '--report FILE'");
    if (!o.all && o.retry > 0) return Fail("option '--retry' belongs to '--all': it runs a batch's unreached kits again");
    if (!o.all && o.watch) {
      return Fail("option '--watch' belongs to '--all': it runs the steps on the kits there, then on each kit as it "
                  "is plugged in");
    }
    if (o.watch && o.json) {
      return Fail("options '--watch' and '--json' exclude each other: for records a program reads, give --report "
                  "FILE (each is appended as its kit finishes)");
    }
    if (!o.simStatePath.empty() && (o.all || o.sim.SeveralKits())) {
      return Fail("option '--sim-state' keeps one simulated kit; it does not go with '--all', '--sim-kits' or "
                  "'--sim-kit'");
    }
    if (config_) {
      if (list_ || !result_.steps.empty()) return Fail("'config' shows the configuration file; it takes no steps");
      if (o.json) return Fail("'config' shows the configuration file as text; '--json' does not go with it");
      result_.action = Invocation::Action::Config;
      return;
    }
    if (list_) {
      if (!result_.steps.empty()) return Fail("'list' takes no steps");
      if (o.all || o.indexGiven || o.kit.BySerial() || o.kit.ByUsbPath()) {
        return Fail("'list' shows every kit; give no '--all', '--device', '--index' or '--usb-path' with it");
      }
      if (o.quiet) return Fail("'list' prints the kits; '--quiet' would leave nothing");
      result_.action = Invocation::Action::List;
      return;
    }
    if (result_.steps.empty()) return Fail("no step given (see --help)");
    for (const Step& step : result_.steps) {
      const auto* read = std::get_if<ReadStep>(&step);
      if (o.all && read != nullptr && !read->savePath.empty()) {
        return Fail("option '--save' writes one file; it does not go with '--all'");
      }
    }
    bool supplyOff = false;
    for (const Step& step : result_.steps) {
      if (const auto* program = std::get_if<ProgramStep>(&step)) {
        if (!program->fromPath.empty() && program->AnyFieldGiven()) {
          return Fail("step 'program': '--from' takes every field from the file; give no --counter, --mode, "
                      "--power or --trip with it");
        }
        if (program->configOnly && program->fromPath.empty()) {
          return Fail("step 'program': '--config-only' writes a settings file's configuration alone: give it "
                      "with --from FILE");
        }
        if (program->fromPath.empty() && !program->AnyFieldGiven()) {
          return Fail("step 'program' needs --from FILE or at least one of --counter, --mode, --power, --trip");
        }
      }
      if (const auto* verify = std::get_if<VerifyStep>(&step)) {
        if (!verify->fromPath.empty() && verify->AnyFieldGiven()) {
          return Fail("step 'verify': '--from' compares every field of the file; give no --counter, --mode, "
                      "--power or --trip with it");
        }
        if (verify->fromPath.empty() && !verify->AnyFieldGiven()) {
          return Fail("step 'verify' needs --from FILE or at least one of --counter, --mode, --power, --trip");
        }
      }
      if (const auto* run = std::get_if<RunStep>(&step); run != nullptr && !run->duration && &step != &result_.steps.back()) {
        return Fail("step 'run' without a time lasts until Ctrl+C, which ends the session, so '" +
                    DescribeStep(*(&step + 1)) + "' would never run: give 'run' a time (run 30s) or put it last");
      }
      if (const auto* power = std::get_if<PowerStep>(&step)) supplyOff = !power->on;
      if (supplyOff && NeedsSupply(step)) {
        return Fail("step '" + DescribeStep(step) + "' needs the supply on, but an earlier 'power off' switched it "
                    "off (add 'power on' before it)");
      }
    }
  }

  const std::vector<std::string>& args_;
  const ConfigReader& readConfig_;
  std::size_t at_ = 0;
  bool ok_ = true;
  Invocation result_;
  bool list_ = false;
  bool config_ = false;
  bool driverGiven_ = false;
  bool reportFormatGiven_ = false;
};

}  // namespace

Invocation ParseInvocation(const std::vector<std::string>& args, const ConfigReader& readConfig) {
  return Parser(args, readConfig).Run();
}

}  // namespace quillon::cli
