#include "Kivro/Settings/UpdatesSettingsSection.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Kit/SettingsRows.h"

#include "Kivro/Kit/Caption.h"
#include "Kivro/Settings/Updater.h"
#include "KivroCore/Support/RelativeDate.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kivro {

UpdatesSettingsSection::UpdatesSettingsSection(Updater& updater, QWidget* parent)
    : QWidget(parent), m_updater(updater) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(makeSectionHeader(QStringLiteral("Updates"), this));
    m_autoCheck = new QCheckBox(QStringLiteral("Check for updates automatically"), this);
    m_autoCheck->setObjectName(QStringLiteral("updateAutoCheck"));
    column->addWidget(m_autoCheck);
    connect(m_autoCheck, &QCheckBox::toggled, this,
            [this](bool on) { m_updater.setAutomaticallyChecksForUpdates(on); });
    SettingsRows::followSaves(m_updater.settings(), m_autoCheck, Keys::updateAutoCheck,
                              [this] { refresh(); });

    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_version = new QLabel(QStringLiteral("Kivro ") + Updater::versionString(), this);
    m_version->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(QApplication::font().pointSizeF());
    m_version->setFont(mono);
    texts->addWidget(m_version);
    m_lastChecked = makeCaption(QString(), this);
    texts->addWidget(m_lastChecked);
    row->addLayout(texts);
    row->addStretch(1);
    m_checkNow = new QPushButton(QStringLiteral("Check Now"), this);
    row->addWidget(m_checkNow, 0, Qt::AlignVCenter);
    column->addLayout(row);
    connect(m_checkNow, &QPushButton::clicked, this, [this] { m_updater.checkForUpdates(); });

    m_footer = makeCaption(
        QStringLiteral("Kivro checks its update feed, signed with Kivro's EdDSA key, and tells you "
                       "when a new version is out. Install it the way you installed Kivro."),
        this);
    column->addWidget(m_footer);
    connect(&m_updater, &Updater::changed, this, &UpdatesSettingsSection::refresh);
    refresh();
}

void UpdatesSettingsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void UpdatesSettingsSection::refresh() {
    {
        const QSignalBlocker block(m_autoCheck);
        m_autoCheck->setChecked(m_updater.automaticallyChecksForUpdates());
    }
    const auto last = m_updater.lastUpdateCheckDate();
    m_lastChecked->setVisible(last.has_value());
    if (last)
        m_lastChecked->setText(QStringLiteral("Last checked ") +
                               QString::fromStdString(dates::relativeNamed(*last, dates::now())));
    m_checkNow->setEnabled(m_updater.canCheckForUpdates());
}

} // namespace kivro
