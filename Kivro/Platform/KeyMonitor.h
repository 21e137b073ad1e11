#pragma once

#include <QObject>

#include <memory>

namespace kivro {

// Watches the keyboard whichever app is in front, for the special key: the right Alt key (or the
// key the layout gives ISO_Level3_Shift). It reports only the special key's presses and releases
// and that some other key was pressed or some other modifier changed; no other key is named.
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

    using QObject::QObject;

    // Starts watching; false when the desktop does not let us.
    virtual bool install() = 0;
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;

signals:
    void keyEvent(kivro::KeyMonitor::Event event);
};

namespace Platform {
KeyMonitor& keyMonitor();
void setKeyMonitor(std::unique_ptr<KeyMonitor> monitor);
} // namespace Platform

} // namespace kivro
