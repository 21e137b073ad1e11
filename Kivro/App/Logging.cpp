#include "Kivro/App/Logging.h"

#include "KivroCore/Support/Log.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QString>

#include <memory>

namespace kivro {

namespace {
// Categories must outlive every message that names them; keep one per name for the process.
const QLoggingCategory& category(std::string_view name) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<QByteArray>> names;
    static QHash<QString, std::shared_ptr<QLoggingCategory>> categories;
    QMutexLocker lock(&mutex);
    const QString key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    auto it = categories.find(key);
    if (it != categories.end())
        return **it;
    auto full = std::make_shared<QByteArray>("com.nelu.kivro." + key.toUtf8());
    names.insert(key, full);
    auto made = std::make_shared<QLoggingCategory>(full->constData());
    categories.insert(key, made);
    return *made;
}
} // namespace

void applyLogRules(bool verbose) {
    // The wakeup trace is a line for every wakeup: on only when named.
    QLoggingCategory::setFilterRules(verbose ? QStringLiteral("com.nelu.kivro.*=true\n"
                                                              "com.nelu.kivro.wakeups.debug=false")
                                             : QStringLiteral("com.nelu.kivro.*.debug=false\n"
                                                              "com.nelu.kivro.*.info=false"));
}

void installCoreLogSink() {
    log::setSink([](log::Level level, std::string_view name, std::string_view message) {
        const QLoggingCategory& cat = category(name);
        const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        switch (level) {
        case log::Level::Debug:
            qCDebug(cat).noquote() << text;
            break;
        case log::Level::Info:
            qCInfo(cat).noquote() << text;
            break;
        case log::Level::Warning:
            qCWarning(cat).noquote() << text;
            break;
        case log::Level::Error:
            qCCritical(cat).noquote() << text;
            break;
        }
    });
}

} // namespace kivro
