#pragma once

// Every text capture writes into a memory store: the chunks with their senders, and the windows'
// titles, addresses and chats, one after another.

#include "KivroCore/Memory/Store/MemoryStore.h"

#include <string>

namespace kivro::test {

inline std::string everythingStored(MemoryStore& store) {
    std::string all;
    auto chunks = store.prepare("SELECT text, coalesce(sender, '') FROM chunks");
    while (chunks.step())
        all += chunks.text(0) + "\n" + chunks.text(1) + "\n";
    auto segments = store.prepare("SELECT window, coalesce(url, ''), coalesce(chat, '') FROM segments");
    while (segments.step())
        all += segments.text(0) + "\n" + segments.text(1) + "\n" + segments.text(2) + "\n";
    return all;
}

} // namespace kivro::test
