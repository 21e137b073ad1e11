#pragma once

#include "Kivro/Platform/WindowSystem.h"

#include <QHash>
#include <QList>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kivro {

class FakeWindowSystem final : public WindowSystem {
    Q_OBJECT
public:
    void preparePanel(QWidget* panel) override { prepared.insert(panel); }
    void setInputRegion(QWidget* panel, const QRegion& region) override { inputRegions[panel] = region; }
    bool isCompositing() const override { return compositing; }

    std::optional<WindowId> activeWindow() const override { return active; }
    bool activate(WindowId window) override {
        activations.append(window);
        if (!alive.contains(window))
            return false;
        active = window;
        focusedPanel = nullptr;
        return true;
    }
    void setPanelFocus(QWidget* panel, bool focus) override {
        if (focus) {
            focusedPanel = panel;
            active.reset();
        } else if (focusedPanel == panel) {
            focusedPanel = nullptr;
        }
    }
    bool isPanelFocused(const QWidget* panel) const override { return panel && focusedPanel == panel; }
    bool isFullScreenOn(const QRect& screen) const override { return fullScreen.contains(screen); }
    std::optional<std::string> appIdOf(WindowId window) const override {
        const auto it = apps.find(window);
        if (it == apps.end())
            return std::nullopt;
        return it->second;
    }
    std::vector<WindowId> clientWindows() const override { return clients; }

    // Another program's window takes the keyboard (the panel loses it).
    void activateOther(WindowId window) {
        alive.insert(window);
        active = window;
        focusedPanel = nullptr;
        emit activeWindowChanged();
    }

    bool compositing = true;
    std::optional<WindowId> active;
    std::set<WindowId> alive;
    const QWidget* focusedPanel = nullptr;
    QList<QRect> fullScreen;
    // The app id of each window, and the managed windows oldest first.
    std::map<WindowId, std::string> apps;
    std::vector<WindowId> clients;
    QList<WindowId> activations;
    std::set<QWidget*> prepared;
    QHash<QWidget*, QRegion> inputRegions;
};

} // namespace kivro
