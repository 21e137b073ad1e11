#pragma once

#include "KivroCore/Memory/Store/SQLite.h"
#include "KivroCore/Memory/Store/StoreError.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// Damage inside a memory store's file, as a failing disk or an interrupted copy leaves it.
namespace kivro::test {

inline constexpr std::int64_t kStorePage = 16384;

// Zeroes `count` pages from page `first` (counted from 0).
inline void zeroPages(const std::filesystem::path& file, std::int64_t first, std::int64_t count) {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(first * kStorePage);
    const std::string zeros(static_cast<std::size_t>(count * kStorePage), '\0');
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

// The first line of SQLite's own check of the whole file, through a plain connection.
inline std::string integrity(const std::filesystem::path& file) {
    try {
        auto db = sqlite::Connection::open(file.string(), SQLITE_OPEN_READONLY);
        auto row = db.prepare("PRAGMA integrity_check");
        return row.step() ? row.text(0) : "";
    } catch (const StoreError& error) {
        return error.what();
    }
}

} // namespace kivro::test
