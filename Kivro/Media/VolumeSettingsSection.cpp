#include "Kivro/Media/VolumeSettingsSection.h"

#include "Kivro/Base/DetachedRun.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/TrustPoll.h"
#include "Kivro/Kit/SettingsRows.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/Trust.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

namespace kivro {

VolumeSettingsSection::VolumeSettingsSection(Settings& settings, TrustPoll& trust, QWidget* parent)
    : QWidget(parent), m_settings(settings) {
    SettingsRows::begin(this, QStringLiteral("Volume & Brightness"));
    QCheckBox* hud = SettingsRows::addToggle(
        settings, this, Keys::hudReplace,
        QStringLiteral("Show volume, brightness and Caps Lock in the notch"), [this, &trust](bool on) {
            trust.promptIfUntrusted(on);
            refreshWarning();
        });
    m_warning = new QWidget(this);
    m_warning->setObjectName(QStringLiteral("accessibilityWarning"));
    auto* line = new QHBoxLayout(m_warning);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(
        new SymbolImage(QStringLiteral("exclamationmark.triangle.fill"), 14, QColor(255, 149, 0), m_warning));
    line->addWidget(new QLabel(QStringLiteral("Needs Accessibility permission"), m_warning));
    line->addStretch(1);
    const QStringList command = accessibilitySettingsCommand();
    if (!command.isEmpty()) {
        auto* open = new QPushButton(QStringLiteral("Open Settings"), m_warning);
        open->setObjectName(QStringLiteral("openAccessibilitySettings"));
        line->addWidget(open);
        connect(open, &QPushButton::clicked, this, [command] {
            Platform::trust().requestAccessibility();
            launchApp(command.first(), command.mid(1));
        });
    }
    layout()->addWidget(m_warning);
    if (DesktopSession::isWayland()) {
        hud->setEnabled(false);
        SettingsRows::addFooter(this,
                                QStringLiteral("Off in this Wayland session: Wayland lets no app take the "
                                               "volume and brightness keys, so the desktop shows its own."))
            ->setObjectName(QStringLiteral("offInThisSession"));
    } else {
        SettingsRows::addFooter(this, QStringLiteral("Hold Alt+Shift while pressing a key for finer steps."));
    }
    refreshWarning();
    connect(&trust, &TrustPoll::changed, this, &VolumeSettingsSection::refreshWarning);
    connect(&trust, &TrustPoll::known, this, &VolumeSettingsSection::refreshWarning);
}

QStringList VolumeSettingsSection::accessibilitySettingsCommand() {
    if (QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
        !gnome.isEmpty())
        return {gnome, QStringLiteral("universal-access")};
    if (QString kde = QStandardPaths::findExecutable(QStringLiteral("systemsettings")); !kde.isEmpty())
        return {kde, QStringLiteral("kcm_access")};
    return {};
}

void VolumeSettingsSection::refreshWarning() {
    // The media keys need only the keyboard watch, so the warning follows what that needs.
    const bool on = m_settings.value(Keys::hudReplace);
    m_warning->setVisible(on && !DesktopSession::isWayland() && !Platform::trust().canMonitorInput());
}

} // namespace kivro
