#include "KivroCore/Memory/Capture/AXNode.h"

#include <nlohmann/json.hpp>

namespace kivro {

void to_json(nlohmann::json& json, const AXNode& node) {
    json = nlohmann::json::object();
    json["role"] = node.role;
    if (node.subrole)
        json["subrole"] = *node.subrole;
    json["text"] = node.text;
    json["depth"] = node.depth;
    if (node.x)
        json["x"] = *node.x;
    if (node.width)
        json["width"] = *node.width;
}

namespace {
template <typename T> std::optional<T> optionalMember(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    return it->get<T>();
}
} // namespace

void from_json(const nlohmann::json& json, AXNode& node) {
    AXNode out;
    out.role = json.at("role").get<std::string>();
    out.subrole = optionalMember<std::string>(json, "subrole");
    out.text = json.at("text").get<std::string>();
    const auto& depth = json.at("depth");
    if (!depth.is_number_integer())
        throw nlohmann::json::type_error::create(302, "\"depth\" must be an integer", &json);
    out.depth = depth.get<int>();
    out.x = optionalMember<double>(json, "x");
    out.width = optionalMember<double>(json, "width");
    node = std::move(out);
}

} // namespace kivro
