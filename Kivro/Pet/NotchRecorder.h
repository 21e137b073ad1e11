#pragma once

#include "Kivro/Platform/Clock.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

class QScreen;

namespace kivro {

class ClipEncoderModule;
class HUDModel;
class NotchCapture;
class PetModel;

// Records a few seconds of the screen around the notch, after a three-second countdown in the
// HUD, into "<name> in my notch.mp4" in Downloads, then says "Saved" and shows the file; on any
// failure "Failed" and an alert with the cause. One recording at a time. GUI thread only.
class NotchRecorder final : public QObject {
    Q_OBJECT
public:
    // The recorded area, in Qt points, at the top centre of the primary screen.
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 300;

    // Names the file after `pet`, writes it with `encoders` and counts down on `hud`.
    NotchRecorder(PetModel& pet, ClipEncoderModule& encoders, HUDModel& hud, QObject* parent = nullptr);
    ~NotchRecorder() override;

    // Starts the countdown and then the recording; ignored while one runs.
    void record(double seconds);
    bool isRecording() const { return m_recording; }
    // Ends a countdown or recording at once, joins its threads and removes its unfinished file
    // (quitting).
    void cancel();

    // The area to record on `screen` in device pixels of the desktop; empty when the screen is
    // smaller than the area.
    static QRect area(const QScreen& screen);
    // The same for a screen of `geometry` (points) and `ratio` device pixels per point.
    static QRect area(const QRect& geometry, double ratio);

    // Where the files go; Downloads when unset (tests).
    void setFolder(std::optional<std::filesystem::path> folder) { m_folder = std::move(folder); }
    // The failure alert on screen, if any.
    QMessageBox* alert() const { return m_alert; }

signals:
    // A recording ended: the file on success, else the cause.
    void finished(bool ok, const QString& detail);

private:
    void countdown(int n);
    void begin();
    void ended(std::optional<std::string> error);
    void fail(const QString& cause);
    void screenRemoved(QScreen* screen);

    PetModel& m_pet;
    ClipEncoderModule& m_encoders;
    HUDModel& m_hud;
    bool m_recording = false;
    double m_seconds = 0;
    std::unique_ptr<ClockTimer> m_tick;
    std::unique_ptr<NotchCapture> m_capture;
    std::filesystem::path m_file;
    QPointer<QScreen> m_screen;
    std::optional<std::filesystem::path> m_folder;
    QPointer<QMessageBox> m_alert;
    // Tells the queued result of a cancelled recording from the current one's.
    int m_generation = 0;
};

} // namespace kivro
