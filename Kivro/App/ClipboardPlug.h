#pragma once

namespace kivro {

class Settings;
class SettingsPages;

// The "Clipboard" section of Settings, over the clipboard history.
void addClipboardSettings(SettingsPages& pages, Settings& settings);

} // namespace kivro
