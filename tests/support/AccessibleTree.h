#pragma once

// The accessibility bus as a screen reader sees it, for end-to-end tests of the running program
// (their Extra.cmake calls kivro_test_link_atspi). Include it after the Qt headers.

#include <QElapsedTimer>
#include <QThread>

// GLib's headers use the word "signals", which Qt defines as a macro.
#undef signals
#include <atspi/atspi.h>

#include <functional>
#include <string>

namespace kivro::test::accessible {

// Calls `visit` for `node` and every node below it, depth first, until `visit` returns false.
inline bool walk(AtspiAccessible* node, const std::function<bool(AtspiAccessible*)>& visit, int depth = 0) {
    if (!node || depth > 40)
        return true;
    if (!visit(node))
        return false;
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        const bool more = walk(child, visit, depth + 1);
        if (child)
            g_object_unref(child);
        if (!more)
            return false;
    }
    return true;
}

inline std::string name(AtspiAccessible* node) {
    gchar* text = atspi_accessible_get_name(node, nullptr);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

inline std::string description(AtspiAccessible* node) {
    gchar* text = atspi_accessible_get_description(node, nullptr);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

inline bool isButton(AtspiAccessible* node) {
    const AtspiRole role = atspi_accessible_get_role(node, nullptr);
    return role == ATSPI_ROLE_PUSH_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON ||
           role == ATSPI_ROLE_PUSH_BUTTON_MENU;
}

inline bool hasState(AtspiAccessible* node, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool has = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return has;
}

// Whether the node is on screen now (not on a page or in a card that is hidden).
inline bool isShowing(AtspiAccessible* node) {
    return hasState(node, ATSPI_STATE_SHOWING);
}

// The accessible application of the process `pid` (a reference to unref), or null.
inline AtspiAccessible* application(qint64 pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const int apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < apps && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid))
            found = app;
        else if (app)
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

// Whether the app with this process id shows a node that `matches` within `ms`.
inline bool appShows(qint64 pid, const std::function<bool(AtspiAccessible*)>& matches, int ms) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (AtspiAccessible* app = application(pid)) {
            const bool found = !walk(app, [&](AtspiAccessible* node) { return !matches(node); });
            g_object_unref(app);
            if (found)
                return true;
        }
        if (timer.elapsed() >= ms)
            return false;
        QThread::msleep(200);
    }
}

inline bool buttonShows(qint64 pid, const char* label, int ms = 60000) {
    return appShows(
        pid,
        [&](AtspiAccessible* node) {
            return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_PUSH_BUTTON &&
                   name(node) == label && isShowing(node);
        },
        ms);
}

// A focused element: where a program that writes into the app finds the field.
inline bool focusShows(qint64 pid, int ms = 60000) {
    return appShows(
        pid, [](AtspiAccessible* node) { return hasState(node, ATSPI_STATE_FOCUSED); }, ms);
}

// The program's own word that its window `title` is active: it takes keys only once it has read
// the desktop's, which a loaded program reads late.
inline bool windowActive(qint64 pid, const std::string& title, int ms = 60000) {
    return appShows(
        pid, [&](AtspiAccessible* node) { return name(node) == title && hasState(node, ATSPI_STATE_ACTIVE); },
        ms);
}

// Presses the named button of the app with this process id; false when it does not show up.
inline bool pressButton(qint64 pid, const char* label, int ms = 60000) {
    AtspiAccessible* button = nullptr;
    appShows(
        pid,
        [&](AtspiAccessible* node) {
            if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_PUSH_BUTTON || name(node) != label)
                return false;
            button = static_cast<AtspiAccessible*>(g_object_ref(node));
            return true;
        },
        ms);
    if (!button)
        return false;
    AtspiAction* action = atspi_accessible_get_action_iface(button);
    const bool done = action && atspi_action_do_action(action, 0, nullptr);
    if (action)
        g_object_unref(action);
    g_object_unref(button);
    return done;
}

// The accessible tree of every app, one line per node, for a failure's message.
inline std::string tree() {
    std::string out;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    auto line = [&](AtspiAccessible* node, int depth) {
        gchar* role = atspi_accessible_get_role_name(node, nullptr);
        out += std::string(depth * 2, ' ') + (role ? role : "?") + " '" + name(node) + "'";
        if (depth == 1)
            out += " pid " + std::to_string(atspi_accessible_get_process_id(node, nullptr));
        out += "\n";
        g_free(role);
    };
    std::function<void(AtspiAccessible*, int)> dump = [&](AtspiAccessible* node, int depth) {
        if (!node || depth > 12)
            return;
        line(node, depth);
        const int count = atspi_accessible_get_child_count(node, nullptr);
        for (int i = 0; i < count; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
            dump(child, depth + 1);
            if (child)
                g_object_unref(child);
        }
    };
    dump(desktop, 0);
    g_object_unref(desktop);
    return out;
}

} // namespace kivro::test::accessible
