// The window menu's settings entries: the choices to program, to and from a
// settings file. Nothing here touches the bus.

#include <QApplication>
#include <QFileDialog>

#include "app/quillon_dlg.h"
#include "app/settings_menu.h"
#include "chip/settings_file.h"
#include "chip/trim_text.h"

namespace quillon::app {

QString AskForSettingsFile(bool save) {
  QFileDialog dialog(QApplication::activeWindow(), save ? QStringLiteral("Save Settings") : QStringLiteral("Load Settings"));
  dialog.setNameFilters({QStringLiteral("Quillon settings (*.json)"), QStringLiteral("All files (*)")});
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("json"));  // "bench-a" saves as bench-a.json
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

void CQuillonDlg::OnSaveSettings() {
  if (!ChooseSettingsFile) return;
  const QString path = ChooseSettingsFile(true);
  if (path.isEmpty()) return;
  UpdateData(true);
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
  if (!SaveSettingsFile(path.toStdString(), settings, error)) {
    reporter_.Show(Message{"Could not save the settings.", error});
  }
}

void CQuillonDlg::OnLoadSettings() {
  if (!ChooseSettingsFile) return;
  const QString path = ChooseSettingsFile(false);
  if (path.isEmpty()) return;
  const SettingsParse loaded = LoadSettingsFile(path.toStdString());
  if (!loaded.settings) {
    reporter_.Show(Message{"Could not load the settings.", loaded.error});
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
  UpdateData(false);
}

}  // namespace quillon::app
