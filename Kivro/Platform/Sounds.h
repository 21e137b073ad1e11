#pragma once

#include <memory>
#include <string>

namespace kivro {

// Short system sounds by their sound-theme event name ("message-new-instant"). Playing never
// blocks and never fails loudly: without a sound server or theme there is silence.
class Sounds {
public:
    virtual ~Sounds() = default;

    virtual void play(const std::string& event) = 0;
};

namespace Platform {
Sounds& sounds();
void setSounds(std::unique_ptr<Sounds> sounds);
} // namespace Platform

} // namespace kivro
