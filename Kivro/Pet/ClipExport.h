#pragma once

#include "KivroCore/Mascot/ClipStudio.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QMessageBox;

namespace kivro {

class ClipEncoderModule;
class ClipRender;
class HUDModel;
class PetModel;
class SkinLibrary;

// The app's promo-clip exports: each one takes the pet's values once, renders on worker threads
// into two new files in Downloads, follows its progress in the HUD and ends with "Saved" (the pet
// celebrates and the files are shown) or "Failed" and an alert with the cause. Exports run side by
// side. GUI thread only.
class ClipExport final : public QObject {
    Q_OBJECT
public:
    // Exports of `pet` wearing its skin from `skins`, written by `encoders`, followed on `hud`.
    ClipExport(PetModel& pet, const SkinLibrary& skins, ClipEncoderModule& encoders, HUDModel& hud,
               QObject* parent = nullptr);
    ~ClipExport() override;

    // Starts an export of `scene` into `folder` (Downloads when absent) and returns at once.
    void start(ClipStudio::Scene scene, const std::optional<std::filesystem::path>& folder = {});
    // Cancels every export, waits for its threads and removes its unfinished files (quitting).
    void cancelAll();
    int running() const { return static_cast<int>(m_renders.size()); }
    // The failure alert on screen, if any.
    QMessageBox* alert() const { return m_alert; }
    // Test seam: called on a drawing thread after each frame of the exports started from now on.
    void setFrameDrawnHook(std::function<void(int index)> hook) { m_frameDrawn = std::move(hook); }

signals:
    // An export ended: the two files on success, or the reason it failed.
    void finished(bool ok, const QString& detail);

private:
    void showProgress();
    void fail(const QString& cause);
    void ended(int id, std::optional<std::string> error);

    PetModel& m_pet;
    const SkinLibrary& m_skins;
    ClipEncoderModule& m_encoders;
    HUDModel& m_hud;
    std::function<void(int)> m_frameDrawn;
    std::map<int, std::unique_ptr<ClipRender>> m_renders;
    std::map<int, std::pair<std::filesystem::path, std::filesystem::path>> m_files;
    int m_nextID = 1;
    QTimer m_progress;
    std::optional<double> m_shown;
    QPointer<QMessageBox> m_alert;
};

} // namespace kivro
