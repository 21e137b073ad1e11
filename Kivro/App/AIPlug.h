#pragma once

namespace kivro {

class SettingsPages;

// The "AI (beta)" section of Settings, over the app's AI client.
void addAISettings(SettingsPages& pages);

} // namespace kivro
