#include "cli/input_files.h"

namespace quillon::cli {

Inputs PrepareInputs(Invocation& invocation) {
  Inputs inputs;
  for (Step& step : invocation.steps) {
    if (auto* program = std::get_if<ProgramStep>(&step); program != nullptr && !program->fromPath.empty()) {
      SettingsParse parsed = LoadSettingsFile(program->fromPath);
      if (!parsed.settings) {
        inputs.error = "program --from: " + parsed.error;
        return inputs;
      }
      program->from = parsed.settings;
    }
  }
  if (const std::string& path = invocation.options.simStatePath; !path.empty()) {
    SimStateLoad loaded = LoadSimState(path);
    if (!loaded.error.empty()) {
      inputs.error = "--sim-state: " + loaded.error;
      return inputs;
    }
    inputs.simState = loaded.state;
  }
  return inputs;
}

}  // namespace quillon::cli
