#include "Kivro/Base/HotKey.h"

#include <QMetaObject>

#include <algorithm>

namespace kivro {

bool HotKeyTable::add(const KeyChord& chord, std::uint32_t id, std::function<void()> action) {
    HotKeys& hotKeys = Platform::hotKeys();
    if (m_heard != &hotKeys) {
        m_heard = &hotKeys;
        QObject::connect(&hotKeys, &HotKeys::pressed, &m_context, [this](std::uint32_t pressed) {
            QMetaObject::invokeMethod(
                &m_context,
                [this, pressed] {
                    auto it = m_actions.find(pressed);
                    if (it != m_actions.end())
                        it->second();
                },
                Qt::QueuedConnection);
        });
    }
    if (!hotKeys.grab(chord, id))
        return false;
    m_actions[id] = std::move(action);
    if (std::ranges::find(m_ids, id) == m_ids.end())
        m_ids.push_back(id);
    return true;
}

} // namespace kivro
