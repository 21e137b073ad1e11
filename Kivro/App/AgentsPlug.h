#pragma once

namespace kivro {

class AppParts;

class SettingsPages;

// The "AI Agents" section of Settings.
void addAgentsSettings(AppParts& parts, SettingsPages& pages);

} // namespace kivro
