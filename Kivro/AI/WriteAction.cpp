#include "Kivro/AI/WriteAction.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/FieldIO.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "KivroCore/AI/WriteMode.h"
#include "KivroCore/Text/Unicode.h"

#include <QPointer>

namespace kivro {

WriteAction::WriteAction(AIClient& client, HUDModel& hud, FieldIO::Queue pasteQueue, QObject* parent)
    : QObject(parent), m_client(client), m_hud(hud), m_pasteQueue(std::move(pasteQueue)) {}

void WriteAction::hud(const char* symbol, const QString& label, const QColor& tint, double seconds) {
    m_hud.show({QString::fromLatin1(symbol), std::nullopt, label, tint}, seconds);
}

void WriteAction::run() {
    if (m_running)
        return;
    if (!m_client.installID()) {
        hud("sparkles", QStringLiteral("Turn on Kivro AI in Settings"), Palette::gold(), 3);
        return;
    }
    // A hot key's grab can leave the app looking inactive for a moment: the field is read as it
    // comes back, meanwhile a second press does nothing.
    m_running = true;
    QPointer<WriteAction> self(this);
    FieldIO::captureSettled([self](std::optional<FieldIO::Target> target) {
        if (!self)
            return;
        self->m_running = false;
        self->start(std::move(target));
    });
}

void WriteAction::start(std::optional<FieldIO::Target> target) {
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
            const auto how = FieldIO::handPaste(target.app, placement == FieldIO::Placement::wholeField,
                                                !target.snapshot.selection.empty());
            FieldIO::insert(m_pasteQueue, text, target, placement, [this, how](FieldIO::Outcome outcome) {
                // Text that never reached the field is no success to celebrate.
                if (!FieldIO::reached(outcome)) {
                    FieldIO::showNotPasted(m_hud, outcome, how);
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
