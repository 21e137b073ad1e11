#pragma once

namespace kivro {

class SettingsPages;

// The "Memory (beta)" section of Settings.
void addMemorySettings(SettingsPages& pages);

} // namespace kivro
