#include "KivroCore/Notch/KivroKeyMachine.h"

namespace kivro {

using Kind = KivroKeyEvent::Kind;

std::optional<KivroKeyAction> KivroKeyMachine::moveTo(State state, double since,
                                                      std::optional<KivroKeyAction> action) {
    m_state = state;
    m_since = since;
    return action;
}

std::optional<KivroKeyAction> KivroKeyMachine::handle(const KivroKeyEvent& event) {
    const double t = event.time;
    const double elapsed = t - m_since;
    switch (m_state) {
    case State::idle:
        if (event.kind == Kind::down)
            return moveTo(State::down, t, std::nullopt);
        return std::nullopt;

    case State::down:
        switch (event.kind) {
        case Kind::down:
            return std::nullopt;
        case Kind::up:
            // A long press whose hold no tick reported still ends as a hold.
            if (elapsed >= holdThreshold)
                return moveTo(State::idle, 0, KivroKeyAction::holdEnded());
            return moveTo(State::awaitingSecond, t, std::nullopt);
        case Kind::otherKey:
            return moveTo(State::idle, 0, KivroKeyAction::cancelled());
        case Kind::tick:
            if (elapsed >= holdThreshold)
                return moveTo(State::holding, 0, KivroKeyAction::holdBegan(false));
            return std::nullopt;
        }
        break;

    case State::awaitingSecond:
        switch (event.kind) {
        case Kind::down:
            if (elapsed <= doubleTapWindow)
                return moveTo(State::secondDown, t, std::nullopt);
            // Too late for a double tap: the first tap stands and this press starts afresh.
            return moveTo(State::down, t, KivroKeyAction::tap());
        case Kind::up:
            return std::nullopt;
        case Kind::otherKey:
            return moveTo(State::idle, 0, KivroKeyAction::tap());
        case Kind::tick:
            if (elapsed > doubleTapWindow)
                return moveTo(State::idle, 0, KivroKeyAction::tap());
            return std::nullopt;
        }
        break;

    case State::secondDown:
        switch (event.kind) {
        case Kind::down:
            return std::nullopt;
        case Kind::up:
            return moveTo(State::idle, 0, KivroKeyAction::doubleTap());
        case Kind::otherKey:
            return moveTo(State::idle, 0, KivroKeyAction::cancelled());
        case Kind::tick:
            if (elapsed >= holdThreshold)
                return moveTo(State::holding, 0, KivroKeyAction::holdBegan(true));
            return std::nullopt;
        }
        break;

    case State::holding:
        if (event.kind == Kind::up)
            return moveTo(State::idle, 0, KivroKeyAction::holdEnded());
        return std::nullopt;
    }
    return std::nullopt;
}

bool KivroKeyMachine::needsTicks() const {
    return m_state == State::down || m_state == State::awaitingSecond || m_state == State::secondDown;
}

bool KivroKeyMachine::isHolding() const {
    return m_state == State::holding;
}

} // namespace kivro
