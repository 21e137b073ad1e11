#pragma once

#include "Kivro/Platform/Sounds.h"

#include <string>
#include <vector>

namespace kivro {

class FakeSounds final : public Sounds {
public:
    void play(const std::string& event) override { played.push_back(event); }

    std::vector<std::string> played;
};

} // namespace kivro
