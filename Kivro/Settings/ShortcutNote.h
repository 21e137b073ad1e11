#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace kivro {

class HotKeys;

// The line in Settings that names the key actions with no key that works in every app in this
// session (a Wayland session without the desktop's shortcut service, shortcuts the user turned
// down, a key another program holds) and the command each one's desktop shortcut can run. Hidden
// while every action has its key.
class ShortcutNote final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutNote(HotKeys& hotKeys, QWidget* parent = nullptr);

    // The note's text for `hotKeys`, empty when nothing is missing.
    static QString text(const HotKeys& hotKeys);

private:
    void refresh();

    HotKeys& m_hotKeys;
    QLabel* m_label;
};

} // namespace kivro
