#pragma once

#include "Kivro/Base/FieldIO.h"
#include "KivroCore/Mascot/MascotSignal.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

namespace kivro {

class AIClient;
class HUDModel;

// The one-shot writer in any app's focused text field: reads the field, picks the write mode from
// its contents, asks the AI service once and puts the answer back into the same field, while the
// collapsed notch says what is going on. One run at a time. GUI thread only.
class WriteAction final : public QObject {
    Q_OBJECT
public:
    WriteAction(AIClient& client, HUDModel& hud, FieldIO::Queue pasteQueue, QObject* parent = nullptr);

    // Checks, then starts the request and returns; a run while one is in flight does nothing.
    void run();
    bool isRunning() const { return m_running; }

signals:
    // What the pet should hear: busy while the request runs, a happy reaction once written.
    void petSignal(const kivro::MascotSignal& signal);

private:
    // The checks on the read field, then the request.
    void start(std::optional<FieldIO::Target> target);
    void finish();
    void hud(const char* symbol, const QString& label, const QColor& tint, double seconds);

    AIClient& m_client;
    HUDModel& m_hud;
    FieldIO::Queue m_pasteQueue;
    bool m_running = false;
};

} // namespace kivro
