#pragma once

#include "Kivro/Platform/Service.h"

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
template <> std::unique_ptr<Sounds> backend::make<Sounds>();
inline Sounds& sounds() {
    return service<Sounds>();
}
inline void setSounds(std::unique_ptr<Sounds> sounds) {
    setService(std::move(sounds));
}
} // namespace Platform

} // namespace kivro
