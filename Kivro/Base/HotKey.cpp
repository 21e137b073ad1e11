#include "Kivro/Base/HotKey.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <map>

namespace kivro {

namespace {
std::map<std::uint32_t, std::function<void()>>& handlers() {
    static std::map<std::uint32_t, std::function<void()>> table;
    return table;
}
} // namespace

void HotKey::installHandler() {
    static QPointer<HotKeys> installedOn;
    HotKeys& hotKeys = Platform::hotKeys();
    if (installedOn == &hotKeys)
        return;
    installedOn = &hotKeys;
    QObject::connect(&hotKeys, &HotKeys::pressed, &hotKeys, [](std::uint32_t id) {
        QMetaObject::invokeMethod(
            qApp,
            [id] {
                auto it = handlers().find(id);
                if (it != handlers().end())
                    it->second();
            },
            Qt::QueuedConnection);
    });
}

std::unique_ptr<HotKey> HotKey::create(const KeyChord& chord, std::uint32_t id,
                                       std::function<void()> action) {
    installHandler();
    if (!Platform::hotKeys().grab(chord, id))
        return nullptr;
    handlers()[id] = std::move(action);
    return std::unique_ptr<HotKey>(new HotKey(id));
}

} // namespace kivro
