#pragma once

namespace kivro {

class AppParts;

class Settings;
class SettingsPages;

// The "Clipboard" section of Settings, over the clipboard history.
void addClipboardSettings(AppParts& parts, SettingsPages& pages, Settings& settings);

} // namespace kivro
