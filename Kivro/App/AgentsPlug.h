#pragma once

namespace kivro {

class SettingsPages;

// The "AI Agents" section of Settings.
void addAgentsSettings(SettingsPages& pages);

} // namespace kivro
