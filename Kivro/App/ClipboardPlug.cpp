#include "Kivro/App/ClipboardPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Clipboard/ClipboardSettingsSection.h"

namespace kivro {

void addClipboardSettings(AppParts& parts, SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::clipboard, QStringLiteral("Clipboard"),
              [&parts, &settings](TrustPoll&, QWidget* parent) {
                  return new ClipboardSettingsSection(settings, parts.clipboard(), parent);
              });
}

} // namespace kivro
