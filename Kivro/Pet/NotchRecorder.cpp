#include "Kivro/Pet/NotchRecorder.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Alert.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Pet/NotchCapture.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/Share.h"
#include "KivroCore/Mascot/ClipStudio.h"
#include "KivroCore/Support/Paths.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>

#include <cmath>

namespace kivro {

Q_LOGGING_CATEGORY(lcRecorder, "com.nelu.kivro.recording")

NotchRecorder::NotchRecorder(PetModel& pet, ClipEncoderModule& encoders, HUDModel& hud, QObject* parent)
    : QObject(parent), m_pet(pet), m_encoders(encoders), m_hud(hud) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::screenRemoved, this, &NotchRecorder::screenRemoved);
}

NotchRecorder::~NotchRecorder() {
    cancel();
}

QRect NotchRecorder::area(const QScreen& screen) {
    return area(screen.geometry(), screen.devicePixelRatio());
}

QRect NotchRecorder::area(const QRect& geometry, double ratio) {
    if (geometry.width() < kWidth || geometry.height() < kHeight || !(ratio > 0))
        return {};
    // Qt's points to the X server's pixels, kept inside the screen's own pixels.
    const QRect native(static_cast<int>(std::lround(geometry.x() * ratio)),
                       static_cast<int>(std::lround(geometry.y() * ratio)),
                       static_cast<int>(std::lround(geometry.width() * ratio)),
                       static_cast<int>(std::lround(geometry.height() * ratio)));
    const int width = static_cast<int>(std::lround(kWidth * ratio));
    const int height = static_cast<int>(std::lround(kHeight * ratio));
    const QRect wanted(native.x() + (native.width() - width) / 2, native.y(), width, height);
    return wanted.intersected(native);
}

void NotchRecorder::record(double seconds) {
    if (m_recording)
        return;
    m_recording = true;
    m_seconds = seconds;
    ++m_generation;
    countdown(3);
}

void NotchRecorder::countdown(int n) {
    if (n == 0) {
        m_tick.reset();
        begin();
        return;
    }
    m_hud.show({QStringLiteral("record.circle"), std::nullopt, QString::number(n), QColor(Qt::red)}, 1.1);
    m_tick = Platform::clock().schedule(1, false, [this, n] { countdown(n - 1); });
}

void NotchRecorder::begin() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        fail(QStringLiteral("There is no screen to record."));
        return;
    }
    const QRect region = area(*screen);
    if (region.isEmpty()) {
        fail(QStringLiteral("The screen is smaller than the %1 × %2 area to record.")
                 .arg(kWidth)
                 .arg(kHeight));
        return;
    }
    try {
        m_file = ClipStudio::reserveRecordingFile(m_folder ? *m_folder : paths::madeDownloadsFolder(),
                                                  m_pet.name().toStdString());
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return;
    }
    m_screen = screen;
    NotchCapture::Options options;
    options.region = region;
    options.output = QSize(kWidth * 2, kHeight * 2);
    options.seconds = m_seconds;
    options.file = m_file;
    m_capture = std::make_unique<NotchCapture>(options, m_encoders);
    QPointer<NotchRecorder> self(this);
    const int generation = m_generation;
    m_capture->start([self, generation](std::optional<std::string> error) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, error] {
                if (self && self->m_generation == generation && self->m_capture)
                    self->ended(error);
            },
            Qt::QueuedConnection);
    });
}

void NotchRecorder::ended(std::optional<std::string> error) {
    m_capture->join();
    m_capture.reset();
    m_screen = nullptr;
    if (error) {
        fail(QString::fromStdString(*error));
        return;
    }
    m_hud.show({QStringLiteral("film.fill"), std::nullopt, QStringLiteral("Saved"), Palette::accent()}, 2);
    Share::show({QUrl::fromLocalFile(QString::fromStdString(m_file.string()))});
    m_recording = false;
    emit finished(true, QString::fromStdString(m_file.string()));
}

void NotchRecorder::fail(const QString& cause) {
    qCWarning(lcRecorder).noquote() << "the notch recording failed:" << cause;
    m_hud.show({QStringLiteral("exclamationmark.triangle.fill"), std::nullopt, QStringLiteral("Failed"),
                QColor(Qt::red)},
               3);
    // X11 asks no permission to record: the alert gives the cause itself.
    QMessageBox* box = openAlert(QStringLiteral("Couldn't record the notch"), cause);
    m_alert = box;
    // The next recording may start once the alert is closed.
    connect(box, &QMessageBox::finished, this, [this] { m_recording = false; });
    emit finished(false, cause);
}

void NotchRecorder::screenRemoved(QScreen* screen) {
    if (m_capture && (m_screen == screen || m_screen.isNull()))
        m_capture->cancel("The screen being recorded was removed.");
}

void NotchRecorder::cancel() {
    m_tick.reset();
    ++m_generation;
    if (m_capture) {
        m_capture->cancel("Cancelled");
        m_capture->join();
        m_capture.reset();
    }
    m_recording = false;
}

} // namespace kivro
