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

    bool grab(const KeyChord& chord, std::uint32_t id) override {
        for (const KeyChord& t : taken) {
            if (t == chord)
                return false;
        }
        grabbed[id] = chord;
        return true;
    }
    // Presses the chord grabbed under `id`, if any.
    void press(std::uint32_t id) {
        if (grabbed.contains(id))
            emit pressed(id);
    }
};

} // namespace kivro
