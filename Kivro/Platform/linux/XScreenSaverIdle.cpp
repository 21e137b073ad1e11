#include "Kivro/Platform/linux/XScreenSaverIdle.h"

#include "Kivro/Platform/linux/X11Connection.h"

#include <xcb/screensaver.h>

#include <cstdlib>
#include <memory>

namespace kivro {

std::optional<double> XScreenSaverIdle::secondsSinceLastInput() {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return std::nullopt;
    xcb_connection_t* c = x->connection();
    auto cookie = xcb_screensaver_query_info(c, x->root());
    std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> reply(
        xcb_screensaver_query_info_reply(c, cookie, nullptr), &std::free);
    // Events that arrived during the round trip belong to the other handlers.
    x->dispatchPendingSoon();
    if (!reply)
        return std::nullopt;
    return reply->ms_since_user_input / 1000.0;
}

} // namespace kivro
