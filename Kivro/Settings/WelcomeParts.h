#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace kivro {

// What the welcome tour shows of features built elsewhere; the app fills it. An empty part leaves
// out what would use it.
struct WelcomeParts {
    // The first page: unboxes the pet and calls `done` once it is out.
    std::function<QWidget*(std::function<void()> done, QWidget* parent)> unbox;
    std::function<QString()> petName;
    // The pet's name, or its kind's own before the app gives one.
    QString pet() const { return petName ? petName() : QStringLiteral("Tuk"); }
    // Reading the calendar: whether it is allowed, asking for it, and hearing of a change.
    std::function<bool()> calendarAuthorized;
    std::function<void()> requestCalendar;
    std::function<void(QObject* context, std::function<void()> changed)> watchCalendar;
    // The coding agents: whether any is installed, whether any carries Kivro's hooks, linking all.
    std::function<bool()> agentsInstalled;
    std::function<bool()> agentsLinked;
    std::function<void()> linkAgents;
};

} // namespace kivro
