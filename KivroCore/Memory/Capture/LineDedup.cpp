#include "KivroCore/Memory/Capture/LineDedup.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>

#include <stdexcept>

namespace kivro {

namespace {

// 64-bit FNV-1a: stable across runs and platforms, cheap on short lines.
uint64_t hash64(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

LineDedup::LineDedup(int capacity) : m_capacity(capacity) {
    if (capacity < 1)
        throw std::invalid_argument("LineDedup capacity must be at least 1");
}

std::string LineDedup::normalize(std::string_view line) {
    bool ascii = true;
    for (char c : line)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::string out;
    if (ascii) {
        out.reserve(line.size());
        bool pendingSpace = false;
        for (char c : line) {
            if (isAsciiSpace(c)) {
                pendingSpace = !out.empty();
                continue;
            }
            if (pendingSpace)
                out.push_back(' ');
            pendingSpace = false;
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        return out;
    }
    icu::UnicodeString lower = text::toUnicode(text::lowercased(line));
    icu::UnicodeString joined;
    bool pendingSpace = false;
    for (int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
        UChar32 c = lower.char32At(i);
        if (u_isUWhiteSpace(c)) {
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace)
            joined.append(static_cast<UChar>(' '));
        pendingSpace = false;
        joined.append(c);
    }
    return text::toUtf8(joined);
}

std::vector<std::string> LineDedup::fresh(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        std::string n = normalize(line);
        if (text::characterCount(n) < 2)
            continue;
        uint64_t h = hash64(n);
        if (m_seen.contains(h))
            continue;
        remember(h);
        out.push_back(text::trimmed(line));
    }
    return out;
}

void LineDedup::remember(uint64_t hash) {
    m_seen.insert(hash);
    if (m_order.size() >= static_cast<std::size_t>(m_capacity)) {
        m_seen.erase(m_order[m_head]);
        m_order[m_head] = hash;
        m_head = (m_head + 1) % m_order.size();
    } else {
        m_order.push_back(hash);
    }
}

} // namespace kivro
