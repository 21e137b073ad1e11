#include "KivroCore/Support/SettingsStore.h"
#include "KivroCore/Support/JsonDepth.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Log.h"
#include "KivroCore/Text/Base64.h"

#include <cerrno>
#include <cmath>

namespace kivro {

namespace {
// Data is not a JSON type; it is stored as an object with this one member holding base64.
constexpr const char* kDataTag = "$data";

bool isData(const SettingsStore::Json& value) {
    return value.is_object() && value.size() == 1 && value.contains(kDataTag) && value[kDataTag].is_string();
}

// Dates likewise: one member holding seconds since 2001, the app's JSON date encoding.
constexpr const char* kDateTag = "$date";

bool isDate(const SettingsStore::Json& value) {
    return value.is_object() && value.size() == 1 && value.contains(kDateTag) &&
           value[kDateTag].is_number() && std::isfinite(value[kDateTag].get<double>());
}
} // namespace

SettingsStore::SettingsStore(std::filesystem::path file)
    : m_file(std::move(file)), m_storeFile(m_file, {"settings file", "settings", ".corrupt", kMaxFileBytes}) {
    load();
}

std::filesystem::path SettingsStore::fileIn(const std::filesystem::path& configFolder) {
    return configFolder / "settings.json";
}

void SettingsStore::load() {
    // A folder an older build or the user left open to others is the user's alone again.
    files::narrowPermissions(m_file.parent_path(), 0700);
    auto text = m_storeFile.read();
    if (!text)
        return;
    if (jsonNestsDeeperThan(*text)) {
        m_storeFile.setAside("nested too deeply");
        return;
    }
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_object())
        m_values = std::move(parsed);
    else
        m_storeFile.setAside(parsed.is_discarded() ? "not valid JSON" : "not a JSON object");
}

bool SettingsStore::save() {
    try {
        files::createDirectories(m_file.parent_path(), 0700);
        files::atomicWrite(m_file, m_values.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", 0600);
        m_lastFailure.reset();
        return true;
    } catch (const files::FileError& e) {
        m_lastFailure = SaveFailure::fromErrno(e.errorNumber(), e.what());
        log::error("settings", e.what());
        return false;
    }
}

bool SettingsStore::contains(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

std::vector<std::string> SettingsStore::keys() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& [key, _] : m_values.items())
        out.push_back(key);
    return out;
}

std::optional<SettingsStore::Json> SettingsStore::raw(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return *it;
}

std::optional<bool> SettingsStore::boolValue(std::string_view key) const {
    auto v = raw(key);
    return v && v->is_boolean() ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

std::optional<std::int64_t> SettingsStore::intValue(std::string_view key) const {
    auto v = raw(key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return v->get<std::int64_t>();
}

std::optional<double> SettingsStore::doubleValue(std::string_view key) const {
    auto v = raw(key);
    return v && v->is_number() ? std::optional<double>(v->get<double>()) : std::nullopt;
}

std::optional<std::string> SettingsStore::stringValue(std::string_view key) const {
    auto v = raw(key);
    return v && v->is_string() ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
}

std::string SettingsStore::stringValue(std::string_view key, std::string_view fallback) const {
    return stringValue(key).value_or(std::string(fallback));
}

std::optional<std::string> SettingsStore::dataValue(std::string_view key) const {
    auto v = raw(key);
    if (!v || !isData(*v))
        return std::nullopt;
    return text::base64Decode((*v)[kDataTag].get<std::string>());
}

std::optional<TimePoint> SettingsStore::dateValue(std::string_view key) const {
    auto v = raw(key);
    if (!v || !isDate(*v))
        return std::nullopt;
    return dates::fromReferenceSeconds((*v)[kDateTag].get<double>());
}

std::optional<SettingsStore::Json> SettingsStore::listValue(std::string_view key) const {
    auto v = raw(key);
    return v && v->is_array() ? v : std::nullopt;
}

std::optional<SettingsStore::Json> SettingsStore::dictionaryValue(std::string_view key) const {
    auto v = raw(key);
    return v && v->is_object() && !isData(*v) && !isDate(*v) ? v : std::nullopt;
}

bool SettingsStore::copy(std::string_view from, std::string_view to) {
    auto value = raw(from);
    return value && put(to, std::move(*value));
}

bool SettingsStore::put(std::string_view key, Json value) {
    std::lock_guard lock(m_mutex);
    const std::string name(key);
    std::optional<Json> before;
    if (auto it = m_values.find(name); it != m_values.end())
        before = std::move(*it);
    m_values[name] = std::move(value);
    if (save())
        return true;
    // What could not be written is not kept: the store stays what the file holds.
    if (before)
        m_values[name] = std::move(*before);
    else
        m_values.erase(name);
    return false;
}

bool SettingsStore::setBool(std::string_view key, bool value) {
    return put(key, value);
}
bool SettingsStore::setInt(std::string_view key, std::int64_t value) {
    return put(key, value);
}

bool SettingsStore::setDouble(std::string_view key, double value) {
    // JSON has no NaN or infinity; such a value would make the whole file unreadable.
    if (!std::isfinite(value)) {
        log::warning("settings", "ignored a non-finite value for " + std::string(key));
        return false;
    }
    return put(key, Json(value));
}

bool SettingsStore::setString(std::string_view key, std::string_view value) {
    return put(key, std::string(value));
}

bool SettingsStore::setData(std::string_view key, std::string_view bytes) {
    return put(key, Json{{kDataTag, text::base64Encode(bytes)}});
}

bool SettingsStore::setDate(std::string_view key, TimePoint value) {
    double seconds = dates::referenceSeconds(value);
    if (!std::isfinite(seconds)) {
        log::warning("settings", "ignored a non-finite date for " + std::string(key));
        return false;
    }
    return put(key, Json{{kDateTag, seconds}});
}

bool SettingsStore::setList(std::string_view key, Json list) {
    return put(key, list.is_array() ? std::move(list) : Json::array());
}

bool SettingsStore::setDictionary(std::string_view key, Json dictionary) {
    return put(key, dictionary.is_object() ? std::move(dictionary) : Json::object());
}

bool SettingsStore::remove(std::string_view key) {
    std::lock_guard lock(m_mutex);
    const std::string name(key);
    auto it = m_values.find(name);
    if (it == m_values.end())
        return true;
    Json before = std::move(*it);
    m_values.erase(it);
    if (save())
        return true;
    m_values[name] = std::move(before);
    return false;
}

std::string SettingsStore::lastError() const {
    std::lock_guard lock(m_mutex);
    return m_lastFailure ? m_lastFailure->detail : std::string();
}

std::optional<SaveFailure> SettingsStore::lastFailure() const {
    std::lock_guard lock(m_mutex);
    return m_lastFailure;
}

} // namespace kivro
