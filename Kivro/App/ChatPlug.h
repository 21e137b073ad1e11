#pragma once

#include "Kivro/Chat/ChatPanel.h"

class QObject;

namespace kivro {

class AppParts;

struct ChatSources;
class Settings;
class SettingsPages;

// The chat's routines, owned by `owner`, and the chat's turns, given what they read of the rest
// of the app (the reminders, the calendar, the coding agents, the memory's people, the pet); then
// the routines' minute tick starts.
void plugChat(AppParts& parts, QObject& owner);

// While the chat tab is shown, dictated text goes to the chat.
ChatPanel::DictationRoute chatDictationRoute(AppParts& parts);

// What the chat and its routines read of the memory: the to-dos, the day digests, recall.
void fillMemoryChatSources(AppParts& parts, ChatSources& sources);

// The "Briefs and nudges" section of Settings.
void addRoutinesSettings(SettingsPages& pages, Settings& settings);

} // namespace kivro
