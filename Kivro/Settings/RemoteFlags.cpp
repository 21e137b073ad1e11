#include "Kivro/Settings/RemoteFlags.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Settings/SettingsHooks.h"
#include "Kivro/Settings/SmallFetch.h"
#include "Kivro/Settings/Updater.h"
#include "KivroCore/Updates/UpdateFeed.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#ifndef KIVRO_DOWNLOAD_URL
#define KIVRO_DOWNLOAD_URL "https://nelu.com/kivro"
#endif

namespace kivro::RemoteFlags {

namespace {
Q_LOGGING_CATEGORY(lcFlags, "com.nelu.kivro.flags")
} // namespace

bool mediaRemote(const Settings& settings) {
    return settings.value(Keys::flagMediaRemote);
}

QUrl url(const Settings& settings) {
    QUrl out = SmallFetch::allowedOverride(settings.value(Keys::flagsBaseURL))
                   .value_or(QUrl(QStringLiteral(KIVRO_DOWNLOAD_URL)));
    out.setPath(QStringLiteral("/kivro/flags.json"));
    out.setQuery(QString());
    out.setFragment(QString());
    return out;
}

void refresh(Settings& settings, Updater& updater, const SettingsHooks& hooks,
             std::function<void()> finished) {
    // A user who turned off automatic update checks gets no flag requests either.
    if (!updater.automaticallyChecksForUpdates()) {
        if (finished)
            finished();
        return;
    }
    updater.fetch().get(url(settings), kTimeoutMs, updates::kMaxReplyBytes, &settings,
                        [&settings, &hooks, finished = std::move(finished)](const SmallFetch::Reply& reply) {
                            std::optional<bool> value;
                            if (reply.status == 200 && reply.body)
                                value = updates::readMediaRemote(reply.body->toStdString());
                            if (value) {
                                settings.set(Keys::flagMediaRemote, *value);
                                if (const auto& act = *value ? hooks.startMedia : hooks.stopMedia)
                                    act();
                            } else {
                                qCInfo(lcFlags) << "flags not applied; status" << reply.status;
                            }
                            if (finished)
                                finished();
                        });
}

} // namespace kivro::RemoteFlags
