#include "KivroCore/Agents/AgentSession.h"

namespace kivro {

std::string AgentSession::project() const {
    if (!cwd || cwd->empty())
        return std::string(displayName(source));
    std::string_view path = *cwd;
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/")
        return "/";
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace kivro
