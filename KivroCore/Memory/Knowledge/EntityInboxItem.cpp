#include "KivroCore/Memory/Knowledge/EntityInboxItem.h"

#include <limits>

namespace kivro::EntityInboxItem {

std::string write(const nlohmann::json& entities, const nlohmann::json& relations,
                  const nlohmann::json& facts, const std::map<std::string, std::int64_t>& refs) {
    nlohmann::json refTable = nlohmann::json::object();
    for (const auto& [ref, chunk] : refs)
        refTable[ref] = chunk;
    nlohmann::json item = {
        {"entities", entities}, {"relations", relations}, {"facts", facts}, {"refs", refTable}};
    return item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::int64_t> resolve(const nlohmann::json& refs, const nlohmann::json& evidenceRef) {
    if (!refs.is_object() || !evidenceRef.is_string())
        return std::nullopt;
    auto it = refs.find(evidenceRef.get<std::string>());
    if (it == refs.end())
        return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    return std::nullopt;
}

} // namespace kivro::EntityInboxItem
