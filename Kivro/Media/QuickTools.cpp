#include "Kivro/Media/QuickTools.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchHost.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Spring.h"
#include "Kivro/Media/AudioDevices.h"
#include "Kivro/Media/ScreenPicker.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "KivroCore/Media/ColorText.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include <sys/stat.h>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcTools, "com.nelu.kivro.tools")

const QColor& systemRed() {
    static const QColor red(255, 59, 48);
    return red;
}
} // namespace

QuickTools::QuickTools(Settings& settings, HUDModel& hud, QObject* parent)
    : QObject(parent), m_settings(settings), m_hud(hud), m_micMuted(AudioDevices::micMuted()) {
    m_showPicker.setSingleShot(true);
    connect(&m_showPicker, &QTimer::timeout, this, [this] {
        if (m_picker && !m_picker->show())
            m_picker.reset();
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

void QuickTools::showPicker(ScreenPicker::Mode mode) {
    const double wait = collapseNotch();
    m_picker = std::make_unique<ScreenPicker>(mode);
    if (mode == ScreenPicker::Mode::color)
        connect(m_picker.get(), &ScreenPicker::colorPicked, this, &QuickTools::colorPicked);
    else
        connect(m_picker.get(), &ScreenPicker::areaSelected, this, &QuickTools::areaSelected);
    m_showPicker.start(static_cast<int>(wait * 1000));
}

void QuickTools::pickColor() {
    showPicker(ScreenPicker::Mode::color);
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
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QStringLiteral("/kivro");
}

void QuickTools::captureScreenText() {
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
