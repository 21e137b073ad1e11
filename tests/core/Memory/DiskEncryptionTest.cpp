#include "KivroCore/Memory/Store/DiskEncryption.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace kivro;

namespace {
std::optional<std::string> recorded(const std::string& name) {
    std::ifstream in(test::sourceDir() / "tests/fixtures/disk-encryption" / name);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(DiskEncryption, WarnsOnlyForAPlainBlockDeviceOnRecordedOutput) {
    struct Case {
        const char* setup;
        bool folderEncrypted;
        bool warns;
    };
    const Case cases[] = {
        {"luks-lvm", false, false},  {"plain-ext4", false, true}, {"btrfs-subvolume", false, true},
        {"tmpfs", false, false},     {"overlay", false, false},   {"ecryptfs", false, false},
        {"plain-ext4", true, false}, // fscrypt on the folder itself
    };
    for (const Case& c : cases) {
        const auto findmnt = recorded(std::string(c.setup) + ".findmnt.json");
        ASSERT_TRUE(findmnt) << c.setup;
        const auto lsblk = recorded(std::string(c.setup) + ".lsblk.json");
        const auto lsblkView = lsblk ? std::optional<std::string_view>(*lsblk) : std::nullopt;
        EXPECT_EQ(DiskEncryption::isOff(*findmnt, lsblkView, c.folderEncrypted), c.warns) << c.setup;
    }
    EXPECT_EQ(DiskEncryption::mount(*recorded("btrfs-subvolume.findmnt.json")),
              (DiskEncryption::Mount{"/dev/nvme0n1p2", "btrfs"}));
}

TEST(DiskEncryption, MissingToolsOrUnexpectedOutputNeverWarn) {
    const auto plain = *recorded("plain-ext4.findmnt.json");
    const auto chain = *recorded("plain-ext4.lsblk.json");
    EXPECT_FALSE(DiskEncryption::isOff(std::nullopt, chain, false)) << "no findmnt";
    EXPECT_FALSE(DiskEncryption::isOff(plain, std::nullopt, false)) << "no lsblk";
    const char* odd[] = {
        "",
        "not json",
        "[]",
        R"({"filesystems": []})",
        R"({"filesystems": [{"source": "/dev/sda2"}]})",
        R"({"filesystems": [{"source": 7, "fstype": "ext4"}]})",
        R"({"filesystems": [{"source": "/dev/", "fstype": "ext4"}]})",
        R"({"filesystems": [{"source": "/dev/a", "fstype": "ext4"}, {"source": "/dev/b", "fstype": "ext4"}]})",
    };
    for (const char* findmnt : odd)
        EXPECT_FALSE(DiskEncryption::isOff(std::string_view(findmnt), chain, false)) << findmnt;
    const char* oddChains[] = {
        "",
        "{}",
        R"({"blockdevices": []})",
        R"({"blockdevices": [{"name": "sda2"}]})",
        R"({"blockdevices": [{"name": "sda2", "type": "part", "children": {"type": "disk"}}]})",
    };
    for (const char* lsblk : oddChains)
        EXPECT_FALSE(DiskEncryption::isOff(plain, std::string_view(lsblk), false)) << lsblk;
}
