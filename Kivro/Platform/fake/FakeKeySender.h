#pragma once

#include "Kivro/Platform/KeySender.h"
#include "Kivro/Platform/SystemClipboard.h"

#include <functional>
#include <string>
#include <vector>

namespace kivro {

// Records the chords sent, as "ctrl+v", "ctrl+shift+v", "ctrl+a". A paste's chord reads the
// clipboard's text as the app in front would, unless `appReads` is false (no app takes the keys).
class FakeKeySender final : public KeySender {
public:
    bool held = false;
    bool appReads = true;
    int heldChecks = 0;
    std::vector<std::string> sent;
    std::function<void(const std::string&)> onSend;

    bool modifiersHeld() override {
        ++heldChecks;
        return held;
    }
    bool send(unsigned modifiers, Key key) override {
        std::string chord;
        if (modifiers & control)
            chord += "ctrl+";
        if (modifiers & shift)
            chord += "shift+";
        chord += key == Key::a ? "a" : "v";
        sent.push_back(chord);
        if (key == Key::v && appReads)
            Platform::systemClipboard().data(QStringLiteral("text/plain"));
        if (onSend)
            onSend(chord);
        return true;
    }
};

} // namespace kivro
