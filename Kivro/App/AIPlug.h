#pragma once

#include <memory>

namespace kivro {

class AppParts;

class EditSession;
class SettingsPages;
class WriteAction;

// The "AI (beta)" section of Settings, over the app's AI client.
void addAISettings(AppParts& parts, SettingsPages& pages);

// The write action and the edit session, over the app's AI client, notch message and paste queue.
std::unique_ptr<WriteAction> makeWriteAction(AppParts& parts);
std::unique_ptr<EditSession> makeEditSession(AppParts& parts);

} // namespace kivro
