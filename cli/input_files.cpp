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
    if (auto* verify = std::get_if<VerifyStep>(&step); verify != nullptr && !verify->fromPath.empty()) {
      SettingsParse parsed = LoadSettingsFile(verify->fromPath);
      if (!parsed.settings) {
        inputs.error = "verify --from: " + parsed.error;
        return inputs;
      }
      verify->from = parsed.settings;
    }
  }
  if (const std::string& path = invocation.options.simStatePath; !path.empty()) {
    std::unique_ptr<FileLock> lock;
    std::string lockError;
    switch (FileLock::Take(path, lock, lockError)) {
      case FileLock::Taken::Held:
        inputs.simStateLock = std::move(lock);
        break;
      case FileLock::Taken::HeldElsewhere:
        // Another session has the simulated kit: its open fails, and
        // nothing of this call touches the state.
        inputs.simStateInUse = true;
        return inputs;
      case FileLock::Taken::Failed:
        inputs.error = "--sim-state: " + lockError;
        return inputs;
    }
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
