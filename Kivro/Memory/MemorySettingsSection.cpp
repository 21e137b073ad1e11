#include "Kivro/Memory/MemorySettingsSection.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/SettingsRows.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Platform/Share.h"
#include "Kivro/Platform/Trust.h"

#include "KivroCore/Memory/Store/DiskEncryption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace kivro {

namespace {
const QColor kGreen(0x34, 0xC7, 0x59);
const QColor kOrange(255, 149, 0);

// A tool's standard output, or nothing when it cannot start, fails or runs too long.
std::optional<std::string> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(3000))
        return std::nullopt;
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

bool fscryptEncrypted(const std::filesystem::path& folder) {
    struct statx info {};
    if (statx(AT_FDCWD, folder.c_str(), 0, STATX_BASIC_STATS, &info) != 0)
        return false;
    return (info.stx_attributes_mask & STATX_ATTR_ENCRYPTED) && (info.stx_attributes & STATX_ATTR_ENCRYPTED);
}

SymbolImage* statusSymbol(const QString& symbol, const QColor& color, QWidget* parent) {
    auto* icon = new SymbolImage(symbol, 12, color, parent);
    icon->setFixedWidth(16);
    return icon;
}

QWidget* captioned(QWidget* control, const QString& caption, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(control);
    column->addWidget(makeCaption(caption, box));
    return box;
}
} // namespace

MemorySettingsSection::MemorySettingsSection(MemoryModel& memory, Settings& settings, Clock clock,
                                             std::function<void()> showTodos, QWidget* parent)
    : QWidget(parent), m_memory(memory), m_settings(settings), m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("memorySettingsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);
    column->addWidget(makeSectionHeader(QStringLiteral("Memory (beta)"), this));

    // 1. The master switch.
    m_on = new QCheckBox(QStringLiteral("Remember what's on screen"), this);
    m_on->setObjectName(QStringLiteral("memorySwitch"));
    m_on->setChecked(settings.value(Keys::memoryEnabled));
    auto* master = new QWidget(this);
    auto* masterColumn = new QVBoxLayout(master);
    masterColumn->setContentsMargins(0, 0, 0, 0);
    masterColumn->setSpacing(2);
    masterColumn->addWidget(m_on);
    auto* masterCaption = makeCaption(
        QStringLiteral("Reads the text in the apps you use, never screenshots, and keeps it on this "
                       "computer. It powers to-dos, people and search."),
        master);
    masterCaption->setContentsMargins(24, 0, 0, 0);
    masterColumn->addWidget(masterCaption);
    column->addWidget(master);

    m_rows = new QWidget(this);
    m_rows->setObjectName(QStringLiteral("memoryRows"));
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    column->addWidget(m_rows);

    // 2. Status: remembering, waiting for permission, or paused.
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    m_statusIcon = statusSymbol({}, {}, m_rows);
    status->addWidget(m_statusIcon);
    m_statusText = new QLabel(m_rows);
    m_statusText->setObjectName(QStringLiteral("status"));
    m_statusText->setTextFormat(Qt::PlainText);
    status->addWidget(m_statusText);
    status->addStretch(1);
    m_resume = new QPushButton(QStringLiteral("Resume"), m_rows);
    m_resume->setObjectName(QStringLiteral("resume"));
    connect(m_resume, &QPushButton::clicked, this, [this] { m_memory.resume(); });
    status->addWidget(m_resume);
    // A desktop with accessibility off (no welcome tour turned it on) reads no screen for Memory.
    m_allowAccessibility = new QPushButton(QStringLiteral("Turn On Accessibility"), m_rows);
    m_allowAccessibility->setObjectName(QStringLiteral("allowAccessibility"));
    connect(m_allowAccessibility, &QPushButton::clicked, this,
            [] { Platform::trust().requestAccessibility(); });
    status->addWidget(m_allowAccessibility);
    connect(&Platform::trust(), &Trust::accessibilityChanged, this, &MemorySettingsSection::renderStatus);
    m_pause = new QToolButton(m_rows);
    m_pause->setObjectName(QStringLiteral("pause"));
    m_pause->setText(QStringLiteral("Pause"));
    m_pause->setPopupMode(QToolButton::InstantPopup);
    auto* pauseMenu = new QMenu(m_pause);
    pauseMenu->addAction(QStringLiteral("For 15 minutes"), this, [this] { m_memory.pause(900); });
    pauseMenu->addAction(QStringLiteral("For an hour"), this, [this] { m_memory.pause(3600); });
    pauseMenu->addAction(QStringLiteral("Until tomorrow"), this, [this] { m_memory.pause(std::nullopt); });
    m_pause->setMenu(pauseMenu);
    status->addWidget(m_pause);
    rows->addLayout(status);

    // 3. What is stored.
    m_storedRow = new QWidget(m_rows);
    auto* storedLine = new QHBoxLayout(m_storedRow);
    storedLine->setContentsMargins(0, 0, 0, 0);
    storedLine->addWidget(new QLabel(QStringLiteral("Stored"), m_storedRow));
    storedLine->addStretch(1);
    m_stored = new QLabel(m_storedRow);
    m_stored->setObjectName(QStringLiteral("stored"));
    m_stored->setTextFormat(Qt::PlainText);
    storedLine->addWidget(m_stored);
    rows->addWidget(m_storedRow);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignLeft);
    // 4. Retention.
    m_retention = new QComboBox(m_rows);
    m_retention->setObjectName(QStringLiteral("retention"));
    for (const auto& [title, days] :
         {std::pair{"Forever", 0}, {"90 days", 90}, {"30 days", 30}, {"7 days", 7}})
        m_retention->addItem(QString::fromUtf8(title), days);
    m_retention->setCurrentIndex(
        std::max(0, m_retention->findData(int(settings.value(Keys::memoryRetentionDays)))));
    connect(m_retention, &QComboBox::activated, this,
            [this] { m_settings.set(Keys::memoryRetentionDays, m_retention->currentData().toInt()); });
    form->addRow(QStringLiteral("Keep raw text"), m_retention);
    // 5. To-do sensitivity.
    m_sensitivity = new QComboBox(m_rows);
    m_sensitivity->setObjectName(QStringLiteral("sensitivity"));
    for (const auto& [title, key] :
         {std::pair{"Fewer, surer", "conservative"}, {"Balanced", "balanced"}, {"More", "eager"}})
        m_sensitivity->addItem(QString::fromUtf8(title), QString::fromUtf8(key));
    m_sensitivity->setCurrentIndex(
        std::max(0, m_sensitivity->findData(settings.value(Keys::todoSensitivity))));
    connect(m_sensitivity, &QComboBox::activated, this,
            [this] { m_settings.set(Keys::todoSensitivity, m_sensitivity->currentData().toString()); });
    form->addRow(QStringLiteral("To-do suggestions"), m_sensitivity);
    rows->addLayout(form);

    // 6. The user's names in chats.
    m_names = new QLineEdit(settings.value(Keys::memoryMyNames), m_rows);
    m_names->setObjectName(QStringLiteral("myNames"));
    m_names->setPlaceholderText(QString::fromStdString(MemoryModel::fullUserName()));
    m_names->setAccessibleName(QStringLiteral("Your name in chats"));
    // Stored once typed: on Return, or when the field is left.
    connect(m_names, &QLineEdit::editingFinished, this,
            [this] { m_settings.set(Keys::memoryMyNames, m_names->text()); });
    auto* namesRow = new QWidget(m_rows);
    auto* namesLine = new QHBoxLayout(namesRow);
    namesLine->setContentsMargins(0, 0, 0, 0);
    namesLine->addWidget(new QLabel(QStringLiteral("Your name in chats"), namesRow));
    namesLine->addWidget(m_names, 1);
    rows->addWidget(
        captioned(namesRow,
                  QStringLiteral("How you appear in WhatsApp, Slack and Teams, so Kivro knows which "
                                 "messages are yours. Separate more than one with commas. Kivro also "
                                 "learns it on its own."),
                  m_rows));

    // 7. Busy group chats.
    m_quietGroups =
        new QCheckBox(QStringLiteral("In busy group chats, keep only my messages and mentions"), m_rows);
    m_quietGroups->setObjectName(QStringLiteral("quietGroups"));
    m_quietGroups->setChecked(settings.value(Keys::memoryQuietLargeGroups));
    connect(m_quietGroups, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.set(Keys::memoryQuietLargeGroups, on); });
    rows->addWidget(m_quietGroups);
    SettingsRows::followSaves(m_settings, m_quietGroups, Keys::memoryQuietLargeGroups, [this] {
        const QSignalBlocker block(m_quietGroups);
        m_quietGroups->setChecked(m_settings.value(Keys::memoryQuietLargeGroups));
    });

    // 8. Apps, closed at first.
    m_appsToggle = new QToolButton(m_rows);
    m_appsToggle->setObjectName(QStringLiteral("appsToggle"));
    m_appsToggle->setText(QStringLiteral("Apps"));
    m_appsToggle->setCheckable(true);
    m_appsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_appsToggle->setArrowType(Qt::RightArrow);
    m_appsToggle->setAutoRaise(true);
    rows->addWidget(m_appsToggle);
    m_apps = new QWidget(m_rows);
    m_apps->setObjectName(QStringLiteral("apps"));
    auto* appsColumn = new QVBoxLayout(m_apps);
    appsColumn->setContentsMargins(18, 0, 0, 0);
    appsColumn->setSpacing(4);
    m_appsList = new QVBoxLayout;
    m_appsList->setSpacing(2);
    appsColumn->addLayout(m_appsList);
    appsColumn->addWidget(
        makeCaption(QStringLiteral("Password managers, the keyring, Settings and private browser "
                                   "windows are never read. Code editors and terminals are off "
                                   "unless you turn them on."),
                    m_apps));
    m_apps->hide();
    connect(m_appsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_appsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_apps->setVisible(open);
    });
    rows->addWidget(m_apps);

    // 9. Sites to skip; stored on Return only.
    QStringList sites;
    if (const auto list = settings.value(Keys::memoryExcludedDomains); list && list->is_array())
        for (const auto& site : *list)
            if (site.is_string())
                sites << QString::fromStdString(site.get<std::string>());
    m_sites = new QLineEdit(sites.join(QStringLiteral(", ")), m_rows);
    m_sites->setObjectName(QStringLiteral("sites"));
    m_sites->setPlaceholderText(QStringLiteral("Sites to skip, separated by commas"));
    m_sites->setAccessibleName(QStringLiteral("Sites to skip, separated by commas"));
    connect(m_sites, &QLineEdit::returnPressed, this, [this] { saveSites(); });
    rows->addWidget(captioned(
        m_sites, QStringLiteral("Banking, brokerage and health sites are skipped already."), m_rows));

    // 10. Memory window, forgetting, the AI request log.
    auto* actions = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("Open Memory…"), m_rows);
    open->setObjectName(QStringLiteral("openMemory"));
    connect(open, &QPushButton::clicked, this, [showTodos = std::move(showTodos)] {
        if (showTodos)
            showTodos();
    });
    actions->addWidget(open);
    auto* forget = new QToolButton(m_rows);
    forget->setObjectName(QStringLiteral("forget"));
    forget->setText(QStringLiteral("Forget…"));
    forget->setPopupMode(QToolButton::InstantPopup);
    auto* forgetMenu = new QMenu(forget);
    forgetMenu->addAction(QStringLiteral("The last 15 minutes"), this, [this] { m_memory.forget(900); });
    forgetMenu->addAction(QStringLiteral("Today"), this, [this] { forgetToday(); });
    forgetMenu->addSeparator();
    forgetMenu->addAction(QStringLiteral("Everything…"), this, [this] { confirmForgetAll(); });
    forget->setMenu(forgetMenu);
    actions->addWidget(forget);
    actions->addStretch(1);
    m_log = new QPushButton(QStringLiteral("Show What Was Sent to the AI"), m_rows);
    m_log->setObjectName(QStringLiteral("showLog"));
    connect(m_log, &QPushButton::clicked, this, [this] { showLog(); });
    actions->addWidget(m_log);
    rows->addLayout(actions);

    // 11. The disk-encryption warning.
    m_diskWarning = new QWidget(m_rows);
    m_diskWarning->setObjectName(QStringLiteral("diskWarning"));
    auto* warning = new QHBoxLayout(m_diskWarning);
    warning->setContentsMargins(0, 0, 0, 0);
    auto* lock = statusSymbol(QStringLiteral("lock.open"), kOrange, m_diskWarning);
    warning->addWidget(lock, 0, Qt::AlignTop);
    auto* warningText =
        makeCaption(QStringLiteral("Disk encryption is off, so memory isn't encrypted on disk. Turn "
                                   "on disk encryption (LUKS) to protect it."),
                    m_diskWarning);
    QPalette orange = warningText->palette();
    orange.setColor(QPalette::WindowText, kOrange);
    warningText->setPalette(orange);
    warningText->setForegroundRole(QPalette::WindowText);
    warning->addWidget(warningText, 1);
    m_diskWarning->hide();
    rows->addWidget(m_diskWarning);

    column->addWidget(
        makeCaption(QStringLiteral("What Kivro remembers is kept only on this computer. To find to-dos "
                                   "and people, short batches of relevant text, with secrets masked, "
                                   "are sent to Kivro's AI."),
                    this));

    connect(m_on, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.set(Keys::memoryEnabled, on);
        m_rows->setVisible(m_settings.value(Keys::memoryEnabled));
    });
    SettingsRows::followSaves(m_settings, m_on, Keys::memoryEnabled, [this] {
        const QSignalBlocker block(m_on);
        m_on->setChecked(m_settings.value(Keys::memoryEnabled));
    });
    connect(&memory, &MemoryModel::isCapturingChanged, this, &MemorySettingsSection::renderStatus);
    connect(&memory, &MemoryModel::pausedUntilChanged, this, &MemorySettingsSection::renderStatus);
    connect(&memory, &MemoryModel::captureBlockedChanged, this, &MemorySettingsSection::renderStatus);
    connect(&memory, &MemoryModel::statsChanged, this, &MemorySettingsSection::renderStats);
    connect(&memory, &MemoryModel::seenAppsChanged, this, &MemorySettingsSection::renderApps);
    m_rows->setVisible(m_on->isChecked());
    renderStatus();
    renderStats();
    renderApps();
}

void MemorySettingsSection::renderStatus() {
    const auto& until = m_memory.pausedUntil();
    const bool paused = until && *until > m_clock.now();
    QString symbol;
    QColor color;
    if (paused) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(
            qint64(std::chrono::duration<double, std::milli>(until->time_since_epoch()).count()));
        m_statusText->setText(QStringLiteral("Paused until ") +
                              QLocale().toString(local.time(), QLocale::ShortFormat));
        symbol = QStringLiteral("pause.circle");
        color = palette().color(QPalette::WindowText);
    } else if (const auto& blocked = m_memory.captureBlocked()) {
        m_statusText->setText(
            QStringLiteral("Paused because %1.%2")
                .arg(QString::fromStdString(blocked->reason()),
                     m_memory.store() ? QStringLiteral(" Search still works.") : QString()));
        symbol = QStringLiteral("exclamationmark.triangle");
        color = kOrange;
    } else if (m_memory.isCapturing()) {
        m_statusText->setText(QStringLiteral("Remembering"));
        symbol = QStringLiteral("circle.fill");
        color = kGreen;
    } else {
        m_statusText->setText(QStringLiteral("Waiting for Accessibility permission"));
        symbol = QStringLiteral("exclamationmark.triangle");
        color = kOrange;
    }
    m_statusIcon->setSymbol(symbol, false);
    m_statusIcon->setColor(color);
    m_resume->setVisible(paused);
    m_allowAccessibility->setVisible(!paused && m_memory.waitsForAccessibility());
    m_pause->setVisible(!paused && !m_memory.captureBlocked());
}

void MemorySettingsSection::renderStats() {
    const auto& stats = m_memory.stats();
    m_storedRow->setVisible(stats.has_value());
    if (!stats)
        return;
    const QLocale locale;
    m_stored->setText(locale.toString(stats->chunks) + QStringLiteral(" snippets \u00B7 ") +
                      locale.formattedDataSize(stats->bytes, 1, QLocale::DataSizeTraditionalFormat));
}

void MemorySettingsSection::renderApps() {
    while (QLayoutItem* item = m_appsList->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const auto& seen = m_memory.seenApps();
    if (seen.empty()) {
        m_appsList->addWidget(makeCaption(QStringLiteral("Apps appear here as you use them."), m_apps));
        return;
    }
    std::vector<std::pair<QString, QString>> apps; // name, id
    for (const auto& [id, name] : seen)
        apps.emplace_back(QString::fromStdString(name), QString::fromStdString(id));
    std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first.toCaseFolded(), b.first.toCaseFolded()) < 0;
    });
    for (const auto& [name, id] : apps) {
        auto* box = new QCheckBox(name, m_apps);
        box->setObjectName(id);
        box->setChecked(m_memory.isAllowed(id.toStdString()));
        const std::string appId = id.toStdString();
        connect(box, &QCheckBox::toggled, this, [this, appId](bool on) { m_memory.setApp(appId, on); });
        m_appsList->addWidget(box);
    }
}

void MemorySettingsSection::saveSites() {
    nlohmann::json list = nlohmann::json::array();
    for (const QString& piece : m_sites->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString site = piece.trimmed().toLower();
        if (!site.isEmpty())
            list.push_back(site.toStdString());
    }
    m_settings.set(Keys::memoryExcludedDomains, list);
}

void MemorySettingsSection::forgetToday() {
    const TimePoint now = m_clock.now();
    const TimePoint midnight = m_clock.calendar().startOfDay(now);
    m_memory.forget(std::chrono::duration<double>(now - midnight).count());
}

QMessageBox* MemorySettingsSection::confirmForgetAll() {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Forget everything Kivro remembers?"),
                        QStringLiteral("Forget everything Kivro remembers?"), QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("confirmForgetAll"));
    box->setInformativeText(QStringLiteral("This can't be undone."));
    QPushButton* forget = box->addButton(QStringLiteral("Forget Everything"), QMessageBox::DestructiveRole);
    forget->setObjectName(QStringLiteral("forgetEverything"));
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(forget, &QPushButton::clicked, this, [this] { m_memory.forget(std::nullopt); });
    box->open();
    return box;
}

void MemorySettingsSection::showLog() {
    const std::filesystem::path log = AIClient::logURL();
    std::error_code error;
    if (!std::filesystem::exists(log, error))
        return;
    Share::show({QUrl::fromLocalFile(QString::fromStdString(log.string()))});
}

void MemorySettingsSection::setDiskWarning(bool on) {
    m_diskWarning->setVisible(on);
}

bool MemorySettingsSection::diskEncryptionIsOff(const std::filesystem::path& folder) {
    if (fscryptEncrypted(folder))
        return false;
    const auto findmnt =
        run(QStringLiteral("findmnt"),
            {QStringLiteral("-J"), QStringLiteral("-T"), QString::fromStdString(folder.string()),
             QStringLiteral("-o"), QStringLiteral("SOURCE,FSTYPE")});
    if (!findmnt)
        return false;
    const auto where = DiskEncryption::mount(*findmnt);
    if (!where || !DiskEncryption::needsChain(*where))
        return false;
    const auto lsblk =
        run(QStringLiteral("lsblk"), {QStringLiteral("-J"), QStringLiteral("-s"), QStringLiteral("-o"),
                                      QStringLiteral("NAME,TYPE"), QString::fromStdString(where->source)});
    return DiskEncryption::isOff(std::string_view(*findmnt),
                                 lsblk ? std::optional<std::string_view>(*lsblk) : std::nullopt, false);
}

void MemorySettingsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    std::error_code error;
    m_log->setEnabled(std::filesystem::exists(AIClient::logURL(), error));
    renderStatus();
    m_memory.refreshStats();
    const std::filesystem::path folder = MemoryModel::storeURL().parent_path();
    const int check = ++m_checks;
    QPointer<MemorySettingsSection> guard(this);
    QThreadPool::globalInstance()->start([guard, folder, check] {
        const bool off = diskEncryptionIsOff(folder);
        QMetaObject::invokeMethod(
            qApp,
            [guard, off, check] {
                if (guard && guard->m_checks == check)
                    guard->setDiskWarning(off);
            },
            Qt::QueuedConnection);
    });
}

} // namespace kivro
