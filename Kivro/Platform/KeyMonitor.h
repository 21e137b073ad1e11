#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kivro {

// Watches the keyboard whichever app is in front, for the special key: the right Alt key, or the
// right Ctrl key where the keyboard layout makes right Alt the AltGr key. It reports only the
// special key's presses and releases and that some other key was pressed or some other modifier
// changed; no other key is named.
class KeyMonitor : public QObject {
    Q_OBJECT
public:
    enum class Event {
        SpecialDown,
        SpecialUp,
        // Another key went down, or another modifier went down or up.
        OtherKey,
    };
    Q_ENUM(Event)

    // On most layouts outside the US the right Alt key is AltGr, held to type @, € or {: there a
    // hold of it is typing, never a gesture, and the right Ctrl key takes its place.
    enum class SpecialKey { rightAlt, rightCtrl };
    Q_ENUM(SpecialKey)

    using QObject::QObject;

    // Starts watching; false when the desktop does not let us.
    virtual bool install() = 0;
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;

    // Which key is the special key under the current keyboard layout, installed or not.
    virtual SpecialKey specialKey() const { return SpecialKey::rightAlt; }
    // The key's name in the app's texts: "right Alt" or "right Ctrl".
    static QString name(SpecialKey key);
    QString specialKeyName() const { return name(specialKey()); }

signals:
    void keyEvent(kivro::KeyMonitor::Event event);
    // The keyboard layout changed which key is the special key.
    void specialKeyChanged();
};

namespace Platform {
template <> std::unique_ptr<KeyMonitor> backend::make<KeyMonitor>();
inline KeyMonitor& keyMonitor() {
    return service<KeyMonitor>();
}
inline void setKeyMonitor(std::unique_ptr<KeyMonitor> monitor) {
    setService(std::move(monitor));
}
} // namespace Platform

} // namespace kivro
