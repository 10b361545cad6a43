#include "cli/input_files.h"

#include <filesystem>

namespace quillon::cli {
namespace {

// A --save file goes into a folder that exists, and is not a folder itself.
std::string CheckSavePath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file(path);
  if (fs::is_directory(file, ec)) return "read --save: \"" + path + "\" is a folder";
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) return "read --save: folder \"" + folder.string() + "\" does not exist";
  return {};
}

}  // namespace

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
    if (const auto* read = std::get_if<ReadStep>(&step); read != nullptr && !read->savePath.empty()) {
      inputs.error = CheckSavePath(read->savePath);
      if (!inputs.error.empty()) return inputs;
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
