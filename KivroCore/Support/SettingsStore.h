#pragma once

#include "KivroCore/Support/Dates.h"
#include "KivroCore/Support/SaveFailure.h"
#include "KivroCore/Support/StoreFile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// The app's typed settings, kept in one JSON file (~/.config/Kivro/settings.json).
//
// Values keep their type: Bool, integer, double, text, data, date, list and dictionary are told apart,
// and a getter of one type never answers for a value of another (a caller then uses its default).
// Every change is written at once, atomically, mode 0600, in a folder kept at 0700; a change that
// cannot be written (a full or read-only disk) is undone, so the store always holds what the file
// holds, and its setter answers false. A file that
// cannot be read or parsed is kept aside as "settings.json.corrupt" (earlier such copies move on to
// ".corrupt.1" and up) and the store starts empty. Safe to use from any thread.
class SettingsStore final {
public:
    using Json = nlohmann::json;

    explicit SettingsStore(std::filesystem::path file);

    // "settings.json" in the config folder `configFolder`.
    static std::filesystem::path fileIn(const std::filesystem::path& configFolder);
    // Settings files larger than this are not read (and are kept aside).
    static constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;

    const std::filesystem::path& file() const { return m_file; }

    bool contains(std::string_view key) const;
    std::vector<std::string> keys() const;

    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> intValue(std::string_view key) const;
    // A double, or an integer read as a double.
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<std::string> dataValue(std::string_view key) const;
    std::optional<TimePoint> dateValue(std::string_view key) const;
    std::optional<Json> listValue(std::string_view key) const;
    std::optional<Json> dictionaryValue(std::string_view key) const;

    bool boolValue(std::string_view key, bool fallback) const { return boolValue(key).value_or(fallback); }
    std::int64_t intValue(std::string_view key, std::int64_t fallback) const {
        return intValue(key).value_or(fallback);
    }
    double doubleValue(std::string_view key, double fallback) const {
        return doubleValue(key).value_or(fallback);
    }
    std::string stringValue(std::string_view key, std::string_view fallback) const;

    // Each setter answers whether the value is now stored and saved; false when it could not be
    // written (see lastFailure()) or, for a number or date that is not finite, was ignored.
    bool setBool(std::string_view key, bool value);
    bool setInt(std::string_view key, std::int64_t value);
    bool setDouble(std::string_view key, double value);
    bool setString(std::string_view key, std::string_view value);
    bool setData(std::string_view key, std::string_view bytes);
    bool setDate(std::string_view key, TimePoint value);
    // A JSON array; its elements are stored as they are (no data elements).
    bool setList(std::string_view key, Json list);
    // A JSON object; likewise.
    bool setDictionary(std::string_view key, Json dictionary);
    bool remove(std::string_view key);
    // Writes a copy of `from`'s stored value, whatever its type, under `to`; false when `from`
    // holds nothing or the copy could not be saved.
    bool copy(std::string_view from, std::string_view to);

    // The last write failure, empty when the last write succeeded.
    std::string lastError() const;
    // Why the last write failed, or nothing when it succeeded.
    std::optional<SaveFailure> lastFailure() const;
    // Removes the temp files of writes cut short by a crash. Only while nothing writes the file.
    std::size_t removeLeftovers() const { return m_storeFile.removeTempFiles(); }

private:
    std::optional<Json> raw(std::string_view key) const;
    bool put(std::string_view key, Json value);
    void load();
    // Writes the file; false (with the failure recorded) when it cannot.
    bool save();

    std::filesystem::path m_file;
    StoreFile m_storeFile;
    mutable std::mutex m_mutex;
    Json m_values = Json::object();
    std::optional<SaveFailure> m_lastFailure;
};

} // namespace kivro
