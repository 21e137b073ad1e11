#include "KivroCore/Media/NowPlayingStream.h"

#include "KivroCore/Support/JsonDepth.h"
#include "KivroCore/Text/Base64.h"

namespace kivro {

namespace {

std::optional<std::string> textMember(const nlohmann::json& fields, const char* key) {
    const auto it = fields.find(key);
    if (it == fields.end() || !it->is_string())
        return std::nullopt;
    const auto& text = it->get_ref<const std::string&>();
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<double> numberMember(const nlohmann::json& fields, const char* key) {
    const auto it = fields.find(key);
    if (it == fields.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// The internet date-time form to whole seconds: the adapter never sends finer times, and a line
// that does is not trusted to advance the position.
std::optional<TimePoint> timestampMember(const nlohmann::json& fields) {
    const auto text = textMember(fields, "timestamp");
    if (!text || text->find('.') != std::string::npos)
        return std::nullopt;
    return dates::parseIso8601(*text);
}

} // namespace

NowPlaying NowPlayingStream::decode(const nlohmann::json& fields) {
    NowPlaying out;
    if (!fields.is_object())
        return out;
    out.bundleIdentifier = textMember(fields, "bundleIdentifier");
    out.title = textMember(fields, "title");
    out.artist = textMember(fields, "artist");
    out.album = textMember(fields, "album");
    if (const auto it = fields.find("playing"); it != fields.end() && it->is_boolean())
        out.playing = it->get<bool>();
    out.duration = numberMember(fields, "duration");
    out.elapsedTime = numberMember(fields, "elapsedTime");
    out.timestamp = timestampMember(fields);
    out.playbackRate = numberMember(fields, "playbackRate");
    if (const auto art = textMember(fields, "artworkData"))
        out.artworkData = text::base64Decode(*art);
    return out;
}

bool NowPlayingStream::apply(std::string_view line) {
    if (jsonNestsDeeperThan(line))
        return false;
    nlohmann::json root = nlohmann::json::parse(line, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return false;
    const auto payload = root.find("payload");
    if (payload == root.end() || !payload->is_object())
        return false;
    const auto diff = root.find("diff");
    if (diff == root.end() || !diff->is_boolean() || !diff->get<bool>())
        m_fields = nlohmann::json::object();
    for (auto& [key, value] : payload->items()) {
        if (value.is_null())
            m_fields.erase(key);
        else
            m_fields[key] = std::move(value);
    }
    NowPlaying next = decode(m_fields);
    if (next == m_current)
        return false;
    m_current = std::move(next);
    return true;
}

} // namespace kivro
