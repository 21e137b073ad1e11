#pragma once

#include <QString>

#include <functional>

namespace kivro {

// Where dictated text goes instead of the focused field while a feature claims it (the edit
// session, the chat). An owner sets its route and clears it again; clearing does nothing once
// another owner's route replaced it, so one owner never removes another's. Dictation is the one.
class DictationRoute {
public:
    using Route = std::function<void(const QString& text)>;

    virtual void setRedirect(const QString& owner, Route route) = 0;
    virtual void clearRedirect(const QString& owner) = 0;

protected:
    ~DictationRoute() = default;
};

} // namespace kivro
