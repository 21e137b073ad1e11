#pragma once

#include "Kivro/Settings/SmallFetch.h"
#include "KivroCore/Support/Dates.h"
#include "KivroCore/Updates/UpdateFeed.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

namespace kivro {

class Settings;

// Tells the user when a newer Kivro is out. Installing it is the package manager's job, so this
// only reads the maker's signed feed ("version.json" and its signature "version.json.sig" on the
// download host), checks the signature against Kivro's public key and, for a newer release, offers
// its page. Checks run at launch and daily while "updateAutoCheck" is on, and whenever the user
// asks; never two at once. GUI thread only.
class Updater final : public QObject {
    Q_OBJECT
public:
    // How a check's outcome reaches the user; the defaults open small windows. Tests replace them.
    struct Presenter {
        std::function<void(const updates::Release&)> available;
        std::function<void()> upToDate;
        std::function<void()> failed;
    };

    static constexpr int kTimeoutMs = 15000;
    static constexpr int kDailyMs = 24 * 60 * 60 * 1000;

    // The maker's key built in, or an empty key (no feed verifies) if it is not one.
    static updates::PublicKey builtInKey();
    Updater(Settings& settings, const updates::PublicKey& key, QObject* parent = nullptr);
    // The settings its switch is kept in.
    Settings& settings() const { return m_settings; }
    // Its fetches from the download host, which the remote flags share.
    SmallFetch& fetch() { return m_fetch; }

    // "1.4", or "1.4 (57)" for a build numbered apart from its version; "?" when unknown.
    static QString versionString();
    // The running version, and its build number (empty when the build has none).
    static QString runningVersion();
    static QString runningBuild();

    // At launch: a check now and then daily, while automatic checks are on.
    void start();
    // A check the user asked for: says so as well when Kivro is up to date or the check failed.
    void checkForUpdates();
    // A check nobody waits for: only a newer release is shown.
    void checkInBackground();

    bool canCheckForUpdates() const { return !m_checking; }
    // "updateAutoCheck", on when unset.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    // "updateLastCheck": when a check last got a verified answer.
    std::optional<TimePoint> lastUpdateCheckDate() const;

    // "updateFeedURL" when it is an allowed address, else "/kivro/version.json" on the download host.
    QUrl feedURL() const;

    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
    void setRunningVersion(QString version, QString build);

signals:
    // A check started or ended, a switch or the last check date changed.
    void changed();

private:
    void check(bool userAsked);
    void finish(bool userAsked, std::optional<updates::Release> release);

    Settings& m_settings;
    updates::PublicKey m_key;
    Presenter m_presenter;
    QTimer m_daily;
    bool m_checking = false;
    QString m_version;
    QString m_build;
    SmallFetch m_fetch;
};

} // namespace kivro
