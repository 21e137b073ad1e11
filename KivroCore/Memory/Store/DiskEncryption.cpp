#include "KivroCore/Memory/Store/DiskEncryption.h"

#include <nlohmann/json.hpp>

namespace kivro::DiskEncryption {

namespace {
using Json = nlohmann::json;

std::optional<Json> parse(std::string_view text) {
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

// nullopt: a node that is not lsblk's shape.
std::optional<bool> hasCrypt(const Json& node, int depth) {
    if (!node.is_object() || depth > 64)
        return std::nullopt;
    const auto type = node.find("type");
    if (type == node.end() || !type->is_string())
        return std::nullopt;
    if (type->get<std::string>() == "crypt")
        return true;
    const auto children = node.find("children");
    if (children == node.end())
        return false;
    if (!children->is_array())
        return std::nullopt;
    bool found = false;
    for (const Json& child : *children) {
        const auto inner = hasCrypt(child, depth + 1);
        if (!inner)
            return std::nullopt;
        found = found || *inner;
    }
    return found;
}
} // namespace

std::optional<Mount> mount(std::string_view findmntJson) {
    const auto json = parse(findmntJson);
    if (!json)
        return std::nullopt;
    const auto systems = json->find("filesystems");
    if (systems == json->end() || !systems->is_array() || systems->size() != 1)
        return std::nullopt;
    const Json& entry = (*systems)[0];
    if (!entry.is_object())
        return std::nullopt;
    const auto source = entry.find("source");
    const auto fstype = entry.find("fstype");
    if (source == entry.end() || fstype == entry.end() || !source->is_string() || !fstype->is_string())
        return std::nullopt;
    std::string device = source->get<std::string>();
    // A btrfs subvolume reads "/dev/sda2[/@home]".
    if (const auto bracket = device.find('['); bracket != std::string::npos && device.ends_with(']'))
        device.resize(bracket);
    if (device.empty())
        return std::nullopt;
    return Mount{device, fstype->get<std::string>()};
}

bool needsChain(const Mount& mount) {
    return mount.source.starts_with("/dev/") && mount.source.size() > 5 && mount.fstype != "ecryptfs";
}

std::optional<bool> chainHasCrypt(std::string_view lsblkJson) {
    const auto json = parse(lsblkJson);
    if (!json)
        return std::nullopt;
    const auto devices = json->find("blockdevices");
    if (devices == json->end() || !devices->is_array() || devices->empty())
        return std::nullopt;
    bool found = false;
    for (const Json& device : *devices) {
        const auto inner = hasCrypt(device, 0);
        if (!inner)
            return std::nullopt;
        found = found || *inner;
    }
    return found;
}

bool isOff(std::optional<std::string_view> findmntJson, std::optional<std::string_view> lsblkJson,
           bool folderEncrypted) {
    if (folderEncrypted || !findmntJson)
        return false;
    const auto where = mount(*findmntJson);
    if (!where || !needsChain(*where) || !lsblkJson)
        return false;
    const auto crypt = chainHasCrypt(*lsblkJson);
    return crypt.has_value() && !*crypt;
}

} // namespace kivro::DiskEncryption
