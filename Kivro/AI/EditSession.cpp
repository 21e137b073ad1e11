#include "Kivro/AI/EditSession.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/AIStream.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "KivroCore/Text/Unicode.h"

namespace kivro {

namespace {
QString trimmedText(const QString& text) {
    return QString::fromStdString(text::trimmed(text.toStdString()));
}
} // namespace

const QStringList& EditSession::suggestions() {
    static const QStringList list = {QStringLiteral("Shorter"), QStringLiteral("Friendlier"),
                                     QStringLiteral("More formal"), QStringLiteral("Fix grammar"),
                                     QStringLiteral("Bullet points")};
    return list;
}

EditSession::EditSession(AIClient& client, HUDModel& hud, FieldIO::Queue pasteQueue, QObject* parent)
    : QObject(parent), m_client(client), m_hud(hud), m_pasteQueue(std::move(pasteQueue)) {}

void EditSession::hud(const char* symbol, const char* label, double seconds) {
    m_hud.show({QString::fromLatin1(symbol), std::nullopt, QString::fromUtf8(label), Palette::gold()},
               seconds);
}

EditSession::~EditSession() {
    releaseDictation();
}

void EditSession::setNotchHooks(std::function<void()> openEditTab, std::function<void()> collapseAll) {
    m_openEditTab = std::move(openEditTab);
    m_collapseAll = std::move(collapseAll);
}

void EditSession::setInstruction(const QString& instruction) {
    if (instruction == m_instruction)
        return;
    m_instruction = instruction;
    emit changed();
}

QString EditSession::draft() const {
    return m_index >= 0 && m_index < m_versions.size() ? m_versions[m_index] : QString();
}

bool EditSession::canReplace() const {
    return m_index >= 1 && !m_streaming && m_target;
}

void EditSession::begin() {
    if (!m_client.installID()) {
        hud("sparkles", "Turn on Kivro AI in Settings", 3);
        return;
    }
    std::optional<FieldIO::Target> target = FieldIO::capture();
    if (!target) {
        hud("character.cursor.ibeam", "No text field", 2);
        return;
    }
    const FieldSnapshot& snapshot = target->snapshot;
    const bool usesSelection = !text::isBlank(snapshot.selection);
    const std::string& source = usesSelection ? snapshot.selection : snapshot.value;
    if (text::isBlank(source)) {
        hud("text.cursor", "Nothing to edit", 2);
        return;
    }
    m_usesSelection = usesSelection;
    m_appName = QString::fromStdString(snapshot.appName);
    m_versions = QStringList{QString::fromStdString(source)};
    m_index = 0;
    m_instruction.clear();
    m_error.reset();
    m_target = std::move(target);
    routeDictation();
    emit changed();
    if (m_openEditTab)
        m_openEditTab();
}

void EditSession::submit() {
    const QString instruction = trimmedText(m_instruction);
    if (instruction.isEmpty() || m_streaming || !m_target)
        return;
    m_error.reset();
    m_streaming = QString();
    emit petSignal(MascotSignal::assistantBusy(true));

    const FieldSnapshot& snapshot = m_target->snapshot;
    nlohmann::json context = {{"app", snapshot.appName}, {"windowTitle", snapshot.windowTitle}};
    if (snapshot.url)
        context["url"] = *snapshot.url;
    const nlohmann::json body = {{"text", draft().toStdString()},
                                 {"instruction", instruction.toStdString()},
                                 {"context", std::move(context)},
                                 {"locale", AIClient::locale().toStdString()}};
    m_task = m_client.stream(QStringLiteral("/v1/edit"), body);
    AIStream* stream = m_task.get();
    connect(stream, &AIStream::piece, this, [this](const QString& piece) {
        if (m_streaming) {
            *m_streaming += piece;
            emit changed();
        }
    });
    connect(stream, &AIStream::finished, this,
            [this, stream] { requestEnded(stream->text(), std::nullopt); });
    connect(stream, &AIStream::failed, this,
            [this](const AIError& error) { requestEnded({}, QString::fromStdString(error.description())); });
    emit changed();
}

void EditSession::requestEnded(const QString& text, const std::optional<QString>& failure) {
    if (failure) {
        m_error = failure;
    } else if (const QString result = trimmedText(text); !result.isEmpty()) {
        m_versions = m_versions.mid(0, m_index + 1);
        m_versions.append(result);
        m_index = static_cast<int>(m_versions.size()) - 1;
        m_instruction.clear();
    }
    m_streaming.reset();
    // The stream is still emitting; it goes once it has returned.
    if (m_task)
        m_task.release()->deleteLater();
    emit changed();
    emit petSignal(MascotSignal::assistantBusy(false));
}

void EditSession::step(int offset) {
    if (m_streaming || m_versions.isEmpty())
        return;
    const int last = static_cast<int>(m_versions.size()) - 1;
    const int next = std::clamp(m_index + offset, 0, last);
    if (next == m_index)
        return;
    m_index = next;
    emit changed();
}

void EditSession::replace() {
    if (m_index < 1 || m_streaming || !m_target)
        return;
    const std::string text = draft().toStdString();
    const bool usesSelection = m_usesSelection;
    const FieldIO::Target target = *m_target;
    m_task.reset();
    detach();
    // Collapsing hands the keyboard focus back to the app that had it, so the field is in front.
    if (m_collapseAll)
        m_collapseAll();
    QPointer<EditSession> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, text, target, usesSelection] {
            const auto placement =
                usesSelection ? FieldIO::Placement::selectionOrCaret : FieldIO::Placement::wholeField;
            const auto how = FieldIO::handPaste(target.app, placement == FieldIO::Placement::wholeField,
                                                !target.snapshot.selection.empty());
            FieldIO::insert(self->m_pasteQueue, text, target, placement,
                            [self, how](FieldIO::Outcome outcome) {
                                if (!self)
                                    return;
                                if (!FieldIO::reached(outcome))
                                    FieldIO::showNotPasted(self->m_hud, outcome, how);
                                else
                                    emit self->petSignal(MascotSignal::pluggedIn());
                            });
        },
        Qt::QueuedConnection);
}

void EditSession::detach() {
    releaseDictation();
    if (!m_target)
        return;
    m_target.reset();
    emit changed();
}

void EditSession::takeDictation(const QString& text) {
    m_instruction = text;
    emit changed();
    submit();
}

void EditSession::routeDictation() {
    if (!m_dictation)
        return;
    QPointer<EditSession> self(this);
    m_dictation->setRedirect(QStringLiteral("edit"), [self](const QString& text) {
        if (self)
            self->takeDictation(text);
    });
}

void EditSession::releaseDictation() {
    // A route another owner installed meanwhile stays.
    if (m_dictation)
        m_dictation->clearRedirect(QStringLiteral("edit"));
}

} // namespace kivro
