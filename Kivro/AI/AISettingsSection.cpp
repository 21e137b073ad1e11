#include "Kivro/AI/AISettingsSection.h"

#include "Kivro/AI/VerifySheet.h"
#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/KivroKey.h"
#include "Kivro/Base/SessionKeys.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/TrustPoll.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/SettingsRows.h"
#include "Kivro/Platform/HotKeys.h"
#include "Kivro/Platform/KeyMonitor.h"
#include "Kivro/Platform/Share.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kivro {

AISettingsSection::AISettingsSection(AIClient& client, Settings& settings, TrustPoll& trust, QUrl verifyPage,
                                     QWidget* parent)
    : QWidget(parent), m_client(client), m_settings(settings), m_trust(trust),
      m_verifyPage(std::move(verifyPage)), m_reveal(&AISettingsSection::revealInFileManager) {
    setObjectName(QStringLiteral("aiSettingsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);
    column->addWidget(makeSectionHeader(QStringLiteral("AI (beta)"), this));

    m_onRow = new QWidget(this);
    auto* onLine = new QHBoxLayout(m_onRow);
    onLine->setContentsMargins(0, 0, 0, 0);
    onLine->addWidget(new QLabel(QStringLiteral("Status"), m_onRow));
    onLine->addStretch(1);
    m_statusValue = new QLabel(m_onRow);
    m_statusValue->setObjectName(QStringLiteral("aiStatus"));
    m_statusValue->setTextFormat(Qt::PlainText);
    onLine->addWidget(m_statusValue);
    column->addWidget(m_onRow);

    m_offRow = new QWidget(this);
    auto* offLine = new QHBoxLayout(m_offRow);
    offLine->setContentsMargins(0, 0, 0, 0);
    auto* pitch = new QLabel(QStringLiteral("Write, rewrite and polish text anywhere. Free during the beta."),
                             m_offRow);
    pitch->setWordWrap(true);
    offLine->addWidget(pitch, 1);
    m_turnOn = new QPushButton(QStringLiteral("Turn On…"), m_offRow);
    offLine->addWidget(m_turnOn);
    column->addWidget(m_offRow);
    connect(m_turnOn, &QPushButton::clicked, this, &AISettingsSection::openSheet);

    m_failureRow = SettingsRows::symbolLine(QStringLiteral("exclamationmark.triangle"), QString(), nullptr,
                                            &m_failure, this);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_failureRow);

    auto* keyRow = new QWidget(this);
    auto* keyColumn = new QVBoxLayout(keyRow);
    keyColumn->setContentsMargins(0, 0, 0, 0);
    keyColumn->setSpacing(2);
    m_keySwitch = new QCheckBox(keyRow);
    keyColumn->addWidget(m_keySwitch);
    m_keyHelp = makeCaption(QString(), keyRow);
    m_keyHelp->setContentsMargins(24, 0, 0, 0);
    keyColumn->addWidget(m_keyHelp);
    column->addWidget(keyRow);
    connect(m_keySwitch, &QCheckBox::toggled, this, &AISettingsSection::keySwitched);
    connect(&Platform::keyMonitor(), &KeyMonitor::specialKeyChanged, this, &AISettingsSection::nameKey);
    connect(&Platform::hotKeys(), &HotKeys::reachChanged, this, &AISettingsSection::nameKey);
    nameKey();

    static const QColor orange(255, 149, 0);
    QLabel* warning = nullptr;
    m_trustWarning = SettingsRows::symbolLine(QStringLiteral("exclamationmark.triangle.fill"), QString(),
                                              &orange, &warning, this);
    warning->setText(QStringLiteral("The Kivro key needs accessibility turned on"));
    column->addWidget(m_trustWarning);

    auto* buttons = new QHBoxLayout;
    m_showSent = new QPushButton(QStringLiteral("Show What Was Sent"), this);
    buttons->addWidget(m_showSent);
    buttons->addStretch(1);
    m_turnOff = new QPushButton(QStringLiteral("Turn Off"), this);
    QPalette red = m_turnOff->palette();
    red.setColor(QPalette::ButtonText, QColor(0xE0, 0x3E, 0x36));
    m_turnOff->setPalette(red);
    buttons->addWidget(m_turnOff);
    column->addLayout(buttons);
    connect(m_showSent, &QPushButton::clicked, this, [this] {
        if (m_reveal)
            m_reveal(m_client.logFile());
    });
    // Nothing is sent to the service: the install is forgotten here and its key deleted.
    connect(m_turnOff, &QPushButton::clicked, this, [this] { m_client.turnOff(); });

    column->addWidget(makeCaption(
        QStringLiteral(
            "Text you ask Kivro to write or rewrite, plus the nearby text for context, goes to Nelu's "
            "AI service and an AI provider that doesn't keep it. Every request is logged on this "
            "computer so you can check."),
        this));

    connect(&m_client, &AIClient::installIDChanged, this, &AISettingsSection::render);
    connect(&m_client, &AIClient::remainingTodayChanged, this, &AISettingsSection::render);
    connect(&m_client, &AIClient::lastErrorChanged, this, &AISettingsSection::render);
    connect(&m_client, &AIClient::requestLogged, this, &AISettingsSection::render);
    connect(&m_trust, &TrustPoll::known, this, &AISettingsSection::render);
    connect(&m_trust, &TrustPoll::changed, this, &AISettingsSection::render);
    render();
}

AISettingsSection::~AISettingsSection() = default;

void AISettingsSection::render() {
    const bool on = m_client.installID().has_value();
    m_onRow->setVisible(on);
    m_offRow->setVisible(!on);
    const auto& left = m_client.remainingToday();
    m_statusValue->setText(left ? QStringLiteral("On · %1 actions left today").arg(*left)
                                : QStringLiteral("On"));
    const auto& failure = m_client.lastError();
    m_failure->setText(failure.value_or(QString()));
    m_failureRow->setVisible(failure.has_value());
    const bool keyOn = KivroKey::enabled(m_settings);
    {
        const QSignalBlocker block(m_keySwitch);
        m_keySwitch->setChecked(keyOn);
    }
    m_trustWarning->setVisible(keyOn && !m_trust.lastKnown());
    std::error_code ec;
    m_showSent->setEnabled(std::filesystem::exists(m_client.logFile(), ec));
    m_turnOff->setVisible(on);
}

void AISettingsSection::keySwitched(bool on) {
    m_settings.set(Keys::kivroKeyEnabled, on);
    m_trust.promptIfUntrusted(on);
    render();
}

void AISettingsSection::nameKey() {
    const KeyMonitor& monitor = Platform::keyMonitor();
    const HotKeys& keys = Platform::hotKeys();
    const QString name = monitor.specialKeyName();
    m_keySwitch->setText(QStringLiteral("Kivro key: ") + SessionKeys::kivroKey(name, keys));
    QString help = QStringLiteral("Tap to write or rewrite in any text field. Double-tap for edit mode, hold "
                                  "to dictate.");
    if (SessionKeys::kivroKeyEverywhere(keys)) {
        const SessionKeys::Key write = SessionKeys::of(SessionKeys::action("write"), keys);
        if (write.reach == SessionKeys::Reach::everyApp)
            help += QStringLiteral(" %1 also writes.").arg(write.key);
    } else {
        // The key's actions come from the desktop's shortcuts in every other app.
        help += QLatin1Char(' ') + SessionKeys::kivroKeyNote(name, keys) +
                QStringLiteral(" Shortcuts: write %1, edit %2, dictate %3.")
                    .arg(SessionKeys::text(SessionKeys::action("write"), keys),
                         SessionKeys::text(SessionKeys::action("edit"), keys),
                         SessionKeys::text(SessionKeys::action("dictate"), keys));
    }
    if (monitor.specialKey() == KeyMonitor::SpecialKey::rightCtrl)
        help +=
            QStringLiteral(" Right Alt is AltGr on this keyboard layout, so the Kivro key is right Ctrl.");
    m_keyHelp->setText(help);
}

void AISettingsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_client.refreshQuota();
    render();
}

void AISettingsSection::openSheet() {
    if (m_sheet)
        return;
    m_sheet = new VerifySheet(m_client, m_verifyPage, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_sheet, &QDialog::finished, this, [this] { m_sheet = nullptr; });
    m_sheet->open();
}

void AISettingsSection::revealInFileManager(const std::filesystem::path& file) {
    Share::show({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
}

} // namespace kivro
