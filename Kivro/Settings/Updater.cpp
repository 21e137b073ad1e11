#include "Kivro/Settings/Updater.h"

#include "Kivro/Base/AppVersion.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Settings/SmallFetch.h"
#include "KivroCore/Support/Version.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

#ifndef KIVRO_DOWNLOAD_URL
#define KIVRO_DOWNLOAD_URL "https://nelu.com/kivro"
#endif
#ifndef KIVRO_UPDATE_PUBLIC_KEY
#define KIVRO_UPDATE_PUBLIC_KEY "kxDk4LB2qfMJl8C+ck9XJ2SAEOY8BiE12818UVXMlI0="
#endif
#ifndef KIVRO_BUILD_NUMBER
#define KIVRO_BUILD_NUMBER ""
#endif

namespace kivro {

Q_LOGGING_CATEGORY(lcUpdates, "com.nelu.kivro.updates")

namespace {

QMessageBox* notice(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Software Update"), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    return box;
}

Updater::Presenter windows() {
    Updater::Presenter p;
    p.available = [](const updates::Release& release) {
        QMessageBox* box =
            notice(QStringLiteral("Kivro %1 is available.").arg(QString::fromStdString(release.version)));
        box->setObjectName(QStringLiteral("updateAvailable"));
        QPushButton* get = box->addButton(QStringLiteral("Get It"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(get);
        const QUrl page(QString::fromStdString(release.url));
        QObject::connect(box, &QMessageBox::buttonClicked, box, [get, page](QAbstractButton* clicked) {
            if (clicked == get)
                QDesktopServices::openUrl(page);
        });
        box->open();
        box->raise();
        box->activateWindow();
    };
    p.upToDate = [] {
        QMessageBox* box = notice(QStringLiteral("Kivro is up to date."));
        box->setObjectName(QStringLiteral("updateUpToDate"));
        box->open();
    };
    p.failed = [] {
        QMessageBox* box = notice(QStringLiteral("Kivro couldn't check for updates. Try again later."));
        box->setObjectName(QStringLiteral("updateFailed"));
        box->open();
    };
    return p;
}

} // namespace

updates::PublicKey Updater::builtInKey() {
    auto key = updates::publicKeyFromBase64(KIVRO_UPDATE_PUBLIC_KEY);
    if (!key)
        qCWarning(lcUpdates) << "the built-in update key is not a key; no feed will verify";
    return key.value_or(updates::PublicKey{});
}

Updater::Updater(Settings& settings, const updates::PublicKey& key, QObject* parent)
    : QObject(parent), m_settings(settings), m_key(key), m_presenter(windows()), m_version(runningVersion()),
      m_build(runningBuild()) {
    m_daily.setInterval(kDailyMs);
    m_daily.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_daily, &QTimer::timeout, this, [this] {
        if (automaticallyChecksForUpdates())
            checkInBackground();
    });
    m_settings.watch(Keys::updateAutoCheck, this, [this] { emit changed(); });
    m_settings.watch(Keys::updateLastCheck, this, [this] { emit changed(); });
}

QString Updater::runningVersion() {
    return QString::fromUtf8(kVersion);
}

QString Updater::runningBuild() {
    return QStringLiteral(KIVRO_BUILD_NUMBER);
}

QString Updater::versionString() {
    return appVersionString();
}

void Updater::setRunningVersion(QString version, QString build) {
    m_version = std::move(version);
    m_build = std::move(build);
}

void Updater::start() {
    if (!automaticallyChecksForUpdates())
        return;
    checkInBackground();
    m_daily.start();
}

bool Updater::automaticallyChecksForUpdates() const {
    return m_settings.value(Keys::updateAutoCheck);
}

void Updater::setAutomaticallyChecksForUpdates(bool on) {
    if (!m_settings.set(Keys::updateAutoCheck, on)) {
        emit changed();
        return;
    }
    if (on)
        m_daily.start();
    else
        m_daily.stop();
    emit changed();
}

std::optional<TimePoint> Updater::lastUpdateCheckDate() const {
    return m_settings.value(Keys::updateLastCheck);
}

QUrl Updater::feedURL() const {
    if (auto url = SmallFetch::allowedOverride(m_settings.value(Keys::updateFeedURL)))
        return *url;
    QUrl url(QStringLiteral(KIVRO_DOWNLOAD_URL));
    url.setPath(QStringLiteral("/kivro/version.json"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

void Updater::checkForUpdates() {
    check(true);
}

void Updater::checkInBackground() {
    check(false);
}

void Updater::check(bool userAsked) {
    if (m_checking)
        return;
    m_checking = true;
    emit changed();
    const QUrl feed = feedURL();
    QUrl signature = feed;
    signature.setPath(feed.path() + QStringLiteral(".sig"));
    m_fetch.get(feed, kTimeoutMs, updates::kMaxReplyBytes, this,
                [this, userAsked, signature](const SmallFetch::Reply& body) {
                    if (body.status != 200 || !body.body) {
                        qCInfo(lcUpdates) << "update feed not read; status" << body.status;
                        finish(userAsked, std::nullopt);
                        return;
                    }
                    const QByteArray feedBytes = *body.body;
                    m_fetch.get(
                        signature, kTimeoutMs, updates::kMaxReplyBytes, this,
                        [this, userAsked, feedBytes](const SmallFetch::Reply& sig) {
                            if (sig.status != 200 || !sig.body) {
                                qCInfo(lcUpdates) << "update signature not read; status" << sig.status;
                                finish(userAsked, std::nullopt);
                                return;
                            }
                            auto release =
                                updates::readFeed(feedBytes.toStdString(), sig.body->toStdString(), m_key);
                            if (!release)
                                qCWarning(lcUpdates) << "update feed refused: bad signature or content";
                            finish(userAsked, release);
                        });
                });
}

void Updater::finish(bool userAsked, std::optional<updates::Release> release) {
    m_checking = false;
    if (release)
        m_settings.set(Keys::updateLastCheck, dates::now());
    emit changed();
    if (!release) {
        if (userAsked && m_presenter.failed)
            m_presenter.failed();
        return;
    }
    if (updates::isNewer(*release, m_version.toStdString(), m_build.toStdString())) {
        if (m_presenter.available)
            m_presenter.available(*release);
    } else if (userAsked && m_presenter.upToDate) {
        m_presenter.upToDate();
    }
}

} // namespace kivro
