#include "Kivro/App/ClipboardPlug.h"

#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Clipboard/ClipboardSettingsSection.h"

namespace kivro {

void addClipboardSettings(SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::clipboard, QStringLiteral("Clipboard"),
              [&settings](TrustPoll&, QWidget* parent) {
                  return new ClipboardSettingsSection(settings, ClipboardModel::shared(), parent);
              });
}

} // namespace kivro
