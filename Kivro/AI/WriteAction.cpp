#include "Kivro/AI/WriteAction.h"

#include "Kivro/AI/AIClient.h"
#include "Kivro/AI/FieldIO.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Pet/PetModel.h"
#include "KivroCore/AI/WriteMode.h"
#include "KivroCore/Text/Unicode.h"

namespace kivro {

namespace {
void hud(const char* symbol, const QString& label, const QColor& tint, double seconds) {
    HUDModel::shared().show({QString::fromLatin1(symbol), std::nullopt, label, tint}, seconds);
}
} // namespace

WriteAction& WriteAction::shared() {
    static WriteAction* instance = [] {
        auto* action = new WriteAction(AIClient::shared());
        connect(action, &WriteAction::petSignal, &PetModel::shared(), &PetModel::send);
        return action;
    }();
    return *instance;
}

WriteAction::WriteAction(AIClient& client, QObject* parent) : QObject(parent), m_client(client) {}

void WriteAction::run() {
    if (m_running)
        return;
    if (!m_client.installID()) {
        hud("sparkles", QStringLiteral("AI: Settings"), Palette::gold(), 3);
        return;
    }
    std::optional<FieldIO::Target> target = FieldIO::capture();
    if (!target) {
        hud("character.cursor.ibeam", QStringLiteral("No text field"), Palette::gold(), 2);
        return;
    }
    const FieldSnapshot& snapshot = target->snapshot;
    // In a terminal only selected text is ever worked on.
    if (FieldIO::isTerminal(std::string_view(snapshot.bundleID)) && snapshot.selection.empty()) {
        hud("character.cursor.ibeam", QStringLiteral("Select text first"), Palette::gold(), 2.5);
        return;
    }
    const WriteMode mode = writeModeFor(snapshot);
    if (text::characterCount(writeModeText(mode, snapshot)) > kWriteTextLimit) {
        hud("text.badge.xmark", QStringLiteral("Too much text"), Palette::gold(), 2.5);
        return;
    }

    m_running = true;
    emit petSignal(MascotSignal::assistantBusy(true));
    hud("pencil.and.scribble", QString::fromStdString(hudLabel(mode)), Palette::accent(), 30);
    const nlohmann::json body = writeRequestBody(mode, snapshot, AIClient::locale().toStdString());

    m_client.complete(
        QStringLiteral("/v1/write"), body, this,
        [this, target = std::move(*target), mode](std::expected<QString, AIError> answer) {
            if (!answer) {
                hud("exclamationmark.triangle.fill",
                    QString::fromStdString(shortHudMessage(answer.error().description())), Palette::gold(),
                    3.5);
                finish();
                return;
            }
            const std::string text = kivro::text::trimmed(answer->toStdString());
            if (text.empty()) {
                hud("exclamationmark.triangle.fill", QStringLiteral("Nothing to add"), Palette::gold(), 2);
                finish();
                return;
            }
            const auto placement = replacesWholeField(mode) ? FieldIO::Placement::wholeField
                                                            : FieldIO::Placement::selectionOrCaret;
            FieldIO::insert(text, target, placement, [this](FieldIO::Outcome outcome) {
                // Text that never reached the field is no success to celebrate.
                if (!FieldIO::reached(outcome)) {
                    FieldIO::showNotPasted(outcome);
                } else {
                    hud("checkmark.circle.fill", QStringLiteral("Done"), Palette::accent(), 1.5);
                    emit petSignal(MascotSignal::pluggedIn());
                }
                finish();
            });
        });
}

void WriteAction::finish() {
    m_running = false;
    emit petSignal(MascotSignal::assistantBusy(false));
}

} // namespace kivro
