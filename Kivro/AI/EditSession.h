#pragma once

#include "Kivro/Base/DictationRoute.h"
#include "Kivro/Base/FieldIO.h"
#include "KivroCore/Mascot/MascotSignal.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kivro {

class AIClient;
class AIStream;
class HUDModel;

// Rewriting the focused field's text step by step with the user in the loop: begin() captures
// the field (its selection, else its whole text) and opens the notch's edit tab; each submitted
// instruction streams a rewrite of the version on screen; replace() puts the chosen version back
// into the captured field. GUI thread only.
class EditSession final : public QObject {
    Q_OBJECT
public:
    // The one-tap instructions the panel offers.
    static const QStringList& suggestions();

    EditSession(AIClient& client, HUDModel& hud, FieldIO::Queue pasteQueue, QObject* parent = nullptr);
    ~EditSession() override;

    const QString& appName() const { return m_appName; }
    const QStringList& versions() const { return m_versions; }
    int index() const { return m_index; }
    // The rewrite as it arrives; present exactly while a request runs.
    const std::optional<QString>& streaming() const { return m_streaming; }
    const std::optional<QString>& error() const { return m_error; }
    const QString& instruction() const { return m_instruction; }
    void setInstruction(const QString& instruction);
    // The version on screen.
    QString draft() const;
    // Whether replace() has a field to write into.
    bool hasTarget() const { return m_target.has_value(); }
    // Whether replace() would write now.
    bool canReplace() const;

    void begin();
    void submit();
    void step(int offset);
    void replace();
    void detach();
    // A finished dictation's text: it replaces what was typed and is sent at once.
    void takeDictation(const QString& text);

    // Where a dictation is routed while a session holds a field; none routes nothing. It outlives
    // the session or is unset first.
    void setDictation(DictationRoute* dictation) { m_dictation = dictation; }
    // How the session opens and closes the notch; the shell's controller unless replaced.
    void setNotchHooks(std::function<void()> openEditTab, std::function<void()> collapseAll);

signals:
    // Any of the values the panel reads changed.
    void changed();
    void petSignal(const kivro::MascotSignal& signal);

private:
    void requestEnded(const QString& text, const std::optional<QString>& failure);
    void routeDictation();
    void releaseDictation();
    void hud(const char* symbol, const char* label, double seconds);

    AIClient& m_client;
    HUDModel& m_hud;
    FieldIO::Queue m_pasteQueue;
    QString m_appName;
    QStringList m_versions;
    int m_index = 0;
    std::optional<QString> m_streaming;
    std::optional<QString> m_error;
    QString m_instruction;
    std::optional<FieldIO::Target> m_target;
    bool m_usesSelection = false;
    std::unique_ptr<AIStream> m_task;
    DictationRoute* m_dictation = nullptr;
    std::function<void()> m_openEditTab;
    std::function<void()> m_collapseAll;
};

} // namespace kivro
