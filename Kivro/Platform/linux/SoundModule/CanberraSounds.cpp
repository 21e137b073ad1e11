#include "Kivro/Platform/linux/SoundModule/CanberraSounds.h"

#include <QLoggingCategory>

#include <canberra.h>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcSounds, "com.nelu.kivro.sounds")
}

CanberraSounds::~CanberraSounds() {
    if (m_context)
        ca_context_destroy(m_context);
}

void CanberraSounds::play(const std::string& event) {
    if (m_failed)
        return;
    if (!m_context) {
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            m_failed = true;
            qCInfo(lcSounds) << "no sound context; sounds stay silent";
            return;
        }
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Kivro", CA_PROP_APPLICATION_ID,
                                "com.nelu.kivro", nullptr);
    }
    // Asynchronous: a missing sound server or theme only makes this fail quietly.
    const int rc = ca_context_play(m_context, 0, CA_PROP_EVENT_ID, event.c_str(),
                                   CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
    if (rc != CA_SUCCESS)
        qCDebug(lcSounds) << "sound" << event.c_str() << "not played:" << ca_strerror(rc);
}

} // namespace kivro
