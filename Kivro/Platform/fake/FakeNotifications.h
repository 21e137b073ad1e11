#pragma once

#include "Kivro/Platform/Notifications.h"

#include <QStringList>

#include <vector>

namespace kivro {

// Keeps what was posted.
class FakeNotifications final : public Notifications {
public:
    struct Posted {
        QString summary;
        QString body;
        bool operator==(const Posted&) const = default;
    };

    void post(const QString& summary, const QString& body) override { posted.push_back({summary, body}); }

    std::vector<Posted> posted;
};

} // namespace kivro
