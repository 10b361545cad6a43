#include "cli/input_files.h"

namespace quillon::cli {

std::string PrepareInputs(Invocation& invocation) {
  for (Step& step : invocation.steps) {
    if (auto* program = std::get_if<ProgramStep>(&step); program != nullptr && !program->fromPath.empty()) {
      SettingsParse parsed = LoadSettingsFile(program->fromPath);
      if (!parsed.settings) return "program --from: " + parsed.error;
      program->from = parsed.settings;
    }
    if (auto* verify = std::get_if<VerifyStep>(&step); verify != nullptr && !verify->fromPath.empty()) {
      SettingsParse parsed = LoadSettingsFile(verify->fromPath);
      if (!parsed.settings) return "verify --from: " + parsed.error;
      verify->from = parsed.settings;
    }
  }
  return {};
}

}  // namespace quillon::cli
