#include "Kivro/App/MemoryPlug.h"

#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Memory/MemorySettingsSection.h"

namespace kivro {

void addMemorySettings(SettingsPages& pages) {
    pages.add(SettingsPlace::memory, QStringLiteral("Memory (beta)"),
              [](TrustPoll&, QWidget* parent) { return new MemorySettingsSection(parent); });
}

} // namespace kivro
