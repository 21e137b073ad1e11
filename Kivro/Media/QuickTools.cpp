#include "Kivro/Media/QuickTools.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchHost.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Spring.h"
#include "Kivro/Media/AudioDevices.h"
#include "Kivro/Media/ScreenPicker.h"
#include "Kivro/Platform/DesktopScreenshot.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/ProductPaths.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "KivroCore/Media/ColorText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QTemporaryFile>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcTools, "com.nelu.kivro.tools")

const QString kNoPortal = QStringLiteral("No screenshot portal");
// A few frames: the desktop shows what it last drew, and the notch's window has just gone.
constexpr int kOutOfSightMs = 120;

const QColor& systemRed() {
    static const QColor red(255, 59, 48);
    return red;
}
} // namespace

QuickTools::QuickTools(Settings& settings, HUDModel& hud, QObject* parent)
    : QObject(parent), m_settings(settings), m_hud(hud), m_micMuted(AudioDevices::micMuted()) {
    m_pickTimer.setSingleShot(true);
    connect(&m_pickTimer, &QTimer::timeout, this, [this] {
        if (auto pick = std::exchange(m_pick, nullptr))
            pick();
    });
}

QuickTools::~QuickTools() = default;

void QuickTools::setMicMuted(bool muted) {
    if (muted == m_micMuted)
        return;
    m_micMuted = muted;
    emit micMutedChanged(muted);
}

void QuickTools::refreshMic() {
    setMicMuted(AudioDevices::micMuted());
}

void QuickTools::toggleMic() {
    AudioDevices::setMicMuted(m_settings, !AudioDevices::micMuted());
    // Read back: a microphone that did not change shows its real state.
    setMicMuted(AudioDevices::micMuted());
    if (m_micMuted)
        m_hud.show({QStringLiteral("mic.slash.fill"), std::nullopt, QStringLiteral("Muted"), systemRed()},
                   1.5);
    else
        m_hud.show({QStringLiteral("mic.fill"), std::nullopt, QStringLiteral("Live"), Palette::accent()},
                   1.5);
}

double QuickTools::collapseNotch() {
    // The expanded notch must not cover what the user wants to pick or select, and the picker
    // shows a still picture: it is taken once the notch has drawn itself collapsed.
    NotchHost* notch = m_notch;
    const bool expanded = notch && notch->anyExpanded();
    if (notch)
        notch->collapseAll();
    return expanded ? Animation::tuk().settlingTime() + 0.05 : 0.0;
}

void QuickTools::afterCollapse(std::function<void()> pick) {
    const double wait = collapseNotch();
    if (std::exchange(m_pickAside, false) && m_notch)
        m_notch->comeBack();
    m_pick = std::move(pick);
    m_pickTimer.start(static_cast<int>(wait * 1000));
}

void QuickTools::outOfSight(std::function<void(std::function<void()> back)> ask) {
    NotchHost* notch = m_notch;
    if (notch && !m_pickAside)
        notch->stepAside();
    m_pickAside = notch != nullptr;
    m_pick = [this, notch, ask = std::move(ask)] {
        m_pickAside = false;
        ask([notch] {
            if (notch)
                notch->comeBack();
        });
    };
    m_pickTimer.start(kOutOfSightMs);
}

void QuickTools::showPicker(ScreenPicker::Mode mode) {
    m_picker = std::make_unique<ScreenPicker>(mode);
    if (mode == ScreenPicker::Mode::color)
        connect(m_picker.get(), &ScreenPicker::colorPicked, this, &QuickTools::colorPicked);
    else
        connect(m_picker.get(), &ScreenPicker::areaSelected, this, &QuickTools::areaSelected);
    afterCollapse([this] {
        if (m_picker && !m_picker->show())
            m_picker.reset();
    });
}

void QuickTools::pickColor() {
    if (DesktopSession::isWayland())
        askDesktopForColor();
    else
        showPicker(ScreenPicker::Mode::color);
}

bool QuickTools::desktopOffersScreenshots() {
    if (Platform::desktopScreenshot().offered() != false)
        return true;
    // The notch shows its message only collapsed.
    collapseNotch();
    showFailure(kNoPortal);
    return false;
}

void QuickTools::showFailure(const QString& label) {
    m_hud.show({QStringLiteral("exclamationmark.triangle.fill"), std::nullopt, label, systemRed()}, 3);
}

void QuickTools::askDesktopForColor() {
    if (!desktopOffersScreenshots())
        return;
    outOfSight([this](std::function<void()> back) {
        Platform::desktopScreenshot().pickColor(
            this, [this, back = std::move(back)](const DesktopScreenshot::Color& answer) {
                back();
                if (usable(answer.outcome, {"Color pick cancelled", "Color pick failed"}))
                    colorPicked(answer.color);
            });
    });
}

void QuickTools::askDesktopForScreenshot() {
    if (!desktopOffersScreenshots())
        return;
    outOfSight([this](std::function<void()> back) {
        const QDateTime asked = QDateTime::currentDateTimeUtc();
        Platform::desktopScreenshot().takeScreenshot(
            this, [this, asked, back = std::move(back)](const DesktopScreenshot::Picture& answer) {
                back();
                if (usable(answer.outcome, {"Screenshot cancelled", "Screenshot failed"}))
                    pictureTaken(answer.file, asked);
            });
    });
}

bool QuickTools::usable(DesktopScreenshot::Outcome outcome, const Words& words) {
    // Some desktops answer "cancelled" when the user saved the picture in their own dialog
    // instead: saying so tells why no text came.
    switch (outcome) {
    case DesktopScreenshot::Outcome::done:
        return true;
    case DesktopScreenshot::Outcome::cancelled:
        m_hud.show({QStringLiteral("xmark.circle.fill"), std::nullopt, QString::fromLatin1(words.cancelled),
                    std::nullopt},
                   2.5);
        break;
    case DesktopScreenshot::Outcome::missing:
        showFailure(kNoPortal);
        break;
    case DesktopScreenshot::Outcome::failed:
        showFailure(QString::fromLatin1(words.failed));
        break;
    }
    return false;
}

void QuickTools::pictureTaken(const QString& file, const QDateTime& asked) {
    const QImage image(file);
    // The desktop wrote the picture for this request alone (GNOME into the Pictures folder): it goes
    // once read, like Kivro's own grab. A file older than the request was not made for it and stays.
    const QFileInfo info(file);
    if (info.isFile() && !info.isSymLink() && info.ownerId() == ::getuid() &&
        info.lastModified().toUTC() >= asked.addSecs(-2))
        QFile::remove(file);
    if (image.isNull()) {
        qCWarning(lcTools).noquote() << "the desktop's screenshot could not be read:" << file;
        showFailure(QStringLiteral("Screenshot unreadable"));
        return;
    }
    areaSelected(image);
}

void QuickTools::colorPicked(const QColor& color) {
    const QColor rgb = color.toRgb();
    const QString hex = QString::fromStdString(colorHex(rgb.redF(), rgb.greenF(), rgb.blueF()));
    auto* offer = new QMimeData;
    offer->setText(hex);
    Platform::systemClipboard().copy(offer);
    m_hud.show({QStringLiteral("circle.fill"), std::nullopt, hex, rgb}, 2.5);
}

QString QuickTools::grabFolder() {
    return QString::fromStdString(Platform::productPaths().runtimeFolder().string());
}

void QuickTools::captureScreenText() {
    if (DesktopSession::isWayland())
        askDesktopForScreenshot();
    else
        showPicker(ScreenPicker::Mode::area);
}

void QuickTools::areaSelected(const QImage& image) {
    // The grab holds the screen's content: a private folder, a name nobody can plant beforehand,
    // and gone once the text is read.
    const QString folder = grabFolder();
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        qCWarning(lcTools).noquote() << "no private folder for the screen grab:" << folder;
        return;
    }
    QTemporaryFile file(folder + QStringLiteral("/screen-text-XXXXXX.png"));
    file.setAutoRemove(false);
    if (!file.open() || !image.save(&file, "PNG")) {
        qCWarning(lcTools).noquote() << "the screen grab could not be written:" << file.errorString();
        file.remove();
        return;
    }
    file.close();
    const QString path = file.fileName();
    const CopyText& copyText = m_copyText;
    if (!copyText) {
        qCWarning(lcTools) << "no text recognition in this build; the screen grab is dropped";
        QFile::remove(path);
        return;
    }
    copyText(path, [path] { QFile::remove(path); });
}

} // namespace kivro
