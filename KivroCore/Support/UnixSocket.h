#pragma once

#include <cstddef>
#include <sys/un.h>

namespace kivro::unixsocket {

// The longest path a Unix socket's address holds, its ending zero aside. The app that listens and
// every program that connects check against this one limit, so a path one accepts the other does.
inline constexpr std::size_t maxPathBytes = sizeof(sockaddr_un{}.sun_path) - 1;

} // namespace kivro::unixsocket
