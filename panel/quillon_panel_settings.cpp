// The window menu's settings entries: the choices to program, to and from a
// settings file. Nothing here touches the bus.

#include <cstdint>
#include <string>

#include "chip/settings_file.h"
#include "chip/trim_text.h"
#include "panel/quillon_panel.h"

namespace quillon {

void QuillonPanel::OnSaveSettings() {
  const std::string path = host_.AskSettingsFile(true);
  if (path.empty()) return;
  Pull();
  ChipSettings settings;
  settings.config = ConfigRegister::Decode(static_cast<std::uint8_t>(ConfigByte));
  // The part is known once a chip has been read; the trim only matters for
  // a part with the capacitor.
  if (!PartTypeText.empty()) {
    settings.partKnown = true;
    settings.config.part = HasInternalCap ? ChipPart::ZT7410C : ChipPart::ZT7410;
  }
  if (HasInternalCap) settings.trim = ClampTrim(ParseTrimEntry(TrimEntryText, TrimValue));
  std::string error;
  if (!SaveSettingsFile(path, settings, error)) {
    Tell(Message{"Could not save the settings.", error});
  }
}

void QuillonPanel::OnLoadSettings() {
  const std::string path = host_.AskSettingsFile(false);
  if (path.empty()) return;
  const SettingsParse loaded = LoadSettingsFile(path);
  if (!loaded.settings) {
    Tell(Message{"Could not load the settings.", loaded.error});
    return;
  }
  const ConfigRegister& config = loaded.settings->config;
  ConfigByte = config.Encode();
  CounterChoice = config.counter == Counter::None ? -1 : static_cast<int>(config.counter);
  OpModeChoice = static_cast<int>(config.mode);
  PowerModeChoice = static_cast<int>(config.power);
  TripLevelChoice = static_cast<int>(config.trip);
  if (loaded.settings->trim) {
    TrimValue = ClampTrim(*loaded.settings->trim);
    TrimEntryText = FormatTrim(TrimValue);
  }
  Push();
}

}  // namespace quillon
