#pragma once

#include "Kivro/Memory/MemoryRecall.h"
#include "Kivro/Memory/MemoryView.h"

namespace kivro {

class AppParts;

class Settings;
class SettingsPages;

// The notch's way to the Memory window and the home tab's to-do card.
void plugMemoryViews(AppParts& parts);

// What the Memory window is made with: the app's memory.
MemoryView::Parts memoryWindowParts(AppParts& parts);

// What the chat's recall reads of the memory.
MemoryRecall::Services memoryRecallServices(AppParts& parts);

// The "Memory (beta)" section of Settings.
void addMemorySettings(AppParts& parts, SettingsPages& pages, Settings& settings);

} // namespace kivro
