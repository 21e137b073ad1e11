#pragma once

#include "Kivro/Platform/HotKeys.h"

#include <map>
#include <vector>

namespace kivro {

class FakeHotKeys final : public HotKeys {
    Q_OBJECT
public:
    // Chords another program holds.
    std::vector<KeyChord> taken;
    std::map<std::uint32_t, KeyChord> grabbed;
    // The command-line name given for each id.
    std::map<std::uint32_t, QString> names;
    // False as in a session where other apps' keys never reach Kivro.
    bool everyApp = true;
    bool keyForEveryAction = false;
    // The desktop's words for a grabbed shortcut's key, in place of the chord's; empty for a shortcut
    // the desktop bound without a key.
    std::map<std::uint32_t, QString> triggers;

    bool grab(const KeyChord& chord, std::uint32_t id) override {
        if (chord.keysym == 0 && !keyForEveryAction)
            return false;
        for (const KeyChord& t : taken) {
            if (t == chord)
                return false;
        }
        grabbed[id] = chord;
        return true;
    }
    void describe(std::uint32_t id, const QString& name, const QString&) override { names[id] = name; }
    bool reachesEveryApp(std::uint32_t id) const override { return everyApp && grabbed.contains(id); }
    bool needsKeyForEveryAction() const override { return keyForEveryAction; }
    QString keyText(std::uint32_t id) const override {
        if (!grabbed.contains(id))
            return {};
        const auto trigger = triggers.find(id);
        return trigger != triggers.end() ? trigger->second : grabbed.at(id).text();
    }
    // Presses the chord grabbed under `id`, if any.
    void press(std::uint32_t id) {
        if (grabbed.contains(id))
            emit pressed(id);
    }
};

} // namespace kivro
