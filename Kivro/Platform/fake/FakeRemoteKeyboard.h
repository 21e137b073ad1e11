#pragma once

#include "Kivro/Platform/RemoteKeyboard.h"
#include "Kivro/Platform/fake/FakeKeySender.h"

#include <QCoreApplication>
#include <QTimer>

namespace kivro {

// Answers every open with `access`, on the event loop; records the chords sent.
class FakeRemoteKeyboard final : public RemoteKeyboard {
public:
    Access access = Access::missing;
    int opens = 0;
    FakeKeySender keys; // keys.sent: the chords typed

    void open(std::function<void(Access)> done) override {
        ++opens;
        QTimer::singleShot(0, qApp, [done, a = access] { done(a); });
    }
    void send(unsigned modifiers, KeySender::Key key, std::function<void(bool)> done) override {
        const bool ok = access == Access::ready;
        if (ok)
            keys.send(modifiers, key);
        QTimer::singleShot(0, qApp, [done, ok] { done(ok); });
    }
};

} // namespace kivro
