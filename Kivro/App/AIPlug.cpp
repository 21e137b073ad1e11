#include "Kivro/App/AIPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/AI/AISettingsSection.h"
#include "Kivro/AI/EditSession.h"
#include "Kivro/AI/VerifySheet.h"
#include "Kivro/AI/WriteAction.h"
#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"

namespace kivro {

namespace {
// Made on the first paste: at quit only a queue that was made has a clipboard to give back.
std::function<PasteQueue&()> pasteQueue(AppParts& parts) {
    return [&parts]() -> PasteQueue& { return parts.pasteQueue(); };
}
} // namespace

void addAISettings(AppParts& parts, SettingsPages& pages) {
    pages.add(SettingsPlace::ai, QStringLiteral("AI (beta)"), [&parts](TrustPoll& trust, QWidget* parent) {
        return new AISettingsSection(parts.ai(), parts.settings(), trust, VerifySheet::defaultPage(), parent);
    });
}

std::unique_ptr<WriteAction> makeWriteAction(AppParts& parts) {
    return std::make_unique<WriteAction>(parts.ai(), parts.hud(), pasteQueue(parts));
}

std::unique_ptr<EditSession> makeEditSession(AppParts& parts) {
    return std::make_unique<EditSession>(parts.ai(), parts.hud(), pasteQueue(parts));
}

} // namespace kivro
