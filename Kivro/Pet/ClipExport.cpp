#include "Kivro/Pet/ClipExport.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Alert.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Pet/ClipFrame.h"
#include "Kivro/Pet/ClipRender.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/Share.h"
#include "KivroCore/Support/Paths.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace kivro {

namespace fs = std::filesystem;

Q_LOGGING_CATEGORY(lcClips, "com.nelu.kivro.clips")

namespace {

// The HUD bar moves at most ten times a second.
constexpr int kProgressIntervalMs = 100;

const QString kRenderingSymbol = QStringLiteral("film.stack");

QUrl fileUrl(const fs::path& file) {
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

} // namespace

ClipExport::ClipExport(PetModel& pet, const SkinLibrary& skins, ClipEncoderModule& encoders, HUDModel& hud,
                       QObject* parent)
    : QObject(parent), m_pet(pet), m_skins(skins), m_encoders(encoders), m_hud(hud) {
    m_progress.setInterval(kProgressIntervalMs);
    connect(&m_progress, &QTimer::timeout, this, &ClipExport::showProgress);
}

ClipExport::~ClipExport() {
    cancelAll();
}

void ClipExport::fail(const QString& cause) {
    qCWarning(lcClips).noquote() << "the clip failed:" << cause;
    m_hud.show({QStringLiteral("exclamationmark.triangle.fill"), std::nullopt, QStringLiteral("Failed"),
                QColor(Qt::red)},
               3);
    if (m_alert)
        m_alert->close();
    m_alert = openAlert(QStringLiteral("Couldn't save the clip"), cause);
    emit finished(false, cause);
}

void ClipExport::start(ClipStudio::Scene scene, const std::optional<fs::path>& folder) {
    m_hud.show({kRenderingSymbol, std::nullopt, QStringLiteral("Rendering\u2026"), std::nullopt}, 30);
    m_shown.reset();
    const PetModel& pet = m_pet;
    ClipRender::Job job;
    job.scene = scene;
    job.pet = ClipPet::of(pet, m_skins);
    job.frameDrawn = m_frameDrawn;
    try {
        // Downloads is made as the desktop would have made it; a folder given must exist.
        const auto files = ClipStudio::reserveClipFiles(folder ? *folder : paths::madeDownloadsFolder(),
                                                        pet.name().toStdString(), scene);
        job.video = files.video;
        job.gif = files.gif;
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return;
    }
    job.assets = ClipAssets::load();
    const int id = m_nextID++;
    m_files[id] = {job.video, job.gif};
    auto render = std::make_unique<ClipRender>(std::move(job), m_encoders);
    ClipRender* raw = render.get();
    m_renders[id] = std::move(render);
    QPointer<ClipExport> self(this);
    raw->start([self, id](std::optional<std::string> error) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, error] {
                if (self)
                    self->ended(id, error);
            },
            Qt::QueuedConnection);
    });
    m_progress.start();
}

void ClipExport::showProgress() {
    if (m_renders.empty()) {
        m_progress.stop();
        return;
    }
    // Side by side, the HUD follows the export furthest behind.
    double least = 1;
    for (const auto& [id, render] : m_renders)
        least = std::min(least, render->progress());
    if (m_shown == least)
        return;
    m_shown = least;
    m_hud.show({kRenderingSymbol, least, QStringLiteral("Rendering\u2026"), std::nullopt}, 30);
}

void ClipExport::ended(int id, std::optional<std::string> error) {
    const auto it = m_renders.find(id);
    if (it == m_renders.end())
        return;
    it->second->wait();
    m_renders.erase(it);
    const auto files = m_files[id];
    m_files.erase(id);
    if (m_renders.empty())
        m_progress.stop();
    if (error) {
        fail(QString::fromStdString(*error));
        return;
    }
    // The bar is seen full before the result replaces it.
    m_hud.show({kRenderingSymbol, 1.0, QStringLiteral("Rendering\u2026"), std::nullopt}, 30);
    m_shown.reset();
    m_pet.send(MascotSignal::celebrate());
    m_hud.show({QStringLiteral("film.fill"), std::nullopt, QStringLiteral("Saved"), Palette::accent()}, 2);
    Share::show({fileUrl(files.first), fileUrl(files.second)});
    emit finished(true, QString::fromStdString(files.first.string()) + QLatin1Char('\n') +
                            QString::fromStdString(files.second.string()));
}

void ClipExport::cancelAll() {
    for (auto& [id, render] : m_renders)
        render->cancel();
    for (auto& [id, render] : m_renders)
        render->wait();
    m_renders.clear();
    m_files.clear();
    m_progress.stop();
}

} // namespace kivro
