#pragma once

#include "Kivro/Platform/Service.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace kivro {

// Hands files the app just wrote to the user: the desktop has no share picker, so the files are
// shown in the file manager, where they can be sent on.
class Share {
public:
    virtual ~Share() = default;

    // Shows `items` with the process's backend. An empty list, or one holding anything but local
    // files, does nothing. Never reports a failure.
    static void show(const QList<QUrl>& items);

    // Reveals local files, each given as a file URL; the list is never empty.
    virtual void reveal(const QList<QUrl>& files) = 0;
};

namespace Platform {
// The process's sharing: org.freedesktop.FileManager1 on the session bus, else the files' folder.
template <> std::unique_ptr<Share> backend::make<Share>();
inline Share& share() {
    return service<Share>();
}
// Replaces it (tests; call before anything has used it).
inline void setShare(std::unique_ptr<Share> share) {
    setService(std::move(share));
}
} // namespace Platform

} // namespace kivro
