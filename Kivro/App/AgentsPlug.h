#pragma once

namespace kivro {

class AppParts;

class SettingsPages;

// The "AI Agents" section of Settings.
void addAgentsSettings(AppParts& parts, SettingsPages& pages);

// Checks the coding agents' hook script off the GUI thread and writes it again where it differs
// from the app's: a damaged one would leave every hook reaching nothing.
void repairHookScript();

} // namespace kivro
