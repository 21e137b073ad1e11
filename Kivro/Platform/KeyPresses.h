#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>

#include <memory>

namespace kivro {

// Key presses in any app, for the pet's typing: only that a key went down, never which one. A
// press of a key that is already held down (auto-repeat) is not reported.
class KeyPresses : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts watching; false when the desktop does not let us.
    virtual bool install() = 0;
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;

signals:
    void pressed();
};

namespace Platform {
template <> std::unique_ptr<KeyPresses> backend::make<KeyPresses>();
inline KeyPresses& keyPresses() {
    return service<KeyPresses>();
}
inline void setKeyPresses(std::unique_ptr<KeyPresses> presses) {
    setService(std::move(presses));
}
} // namespace Platform

} // namespace kivro
