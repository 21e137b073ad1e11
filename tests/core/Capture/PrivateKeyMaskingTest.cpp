// Private keys are longer than one capture block (800 characters), so they must be masked on the
// whole text before it is split. These tests use real keys made by openssl for the test.
#include "KivroCore/Memory/Capture/Redactor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using kivro::Redactor;

namespace {

std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, n);
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The capture engine's grouping of lines into blocks of at most 800 characters.
std::vector<std::string> blocks(const std::vector<std::string>& lines, std::size_t maxChars = 800) {
    std::vector<std::string> out;
    std::string current;
    for (const auto& line : lines) {
        if (!current.empty() && current.size() + line.size() + 1 > maxChars) {
            out.push_back(current);
            current.clear();
        }
        current += (current.empty() ? "" : "\n") + line;
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

// The base64 lines of a PEM key: what must never be stored.
std::vector<std::string> keyBody(const std::string& pem) {
    std::vector<std::string> body;
    for (const auto& line : splitLines(pem))
        if (!line.empty() && !line.starts_with("-----") && line.find(':') == std::string::npos)
            body.push_back(line);
    return body;
}

void expectNoKeyMaterial(const std::string& stored, const std::string& pem) {
    for (const auto& line : keyBody(pem))
        ASSERT_EQ(stored.find(line), std::string::npos) << "key line left in the clear: " << line;
}

struct KeyCase {
    int bits;
    const char* options; // extra openssl genrsa options
    const char* name;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class PrivateKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override {
        // One key per case for the whole run: large keys take a while to make.
        static std::map<std::string, std::string> made;
        auto [it, added] = made.try_emplace(GetParam().name);
        if (added)
            it->second = run("openssl genrsa " + std::string(GetParam().options) + " " +
                             std::to_string(GetParam().bits) + " 2>/dev/null");
        m_pem = it->second;
        if (m_pem.find("PRIVATE KEY-----") == std::string::npos)
            GTEST_SKIP() << "openssl could not make a key";
        ASSERT_GT(m_pem.size(), 800u) << "a key longer than one block";
        m_text = "Here is the deploy key, keep it safe:\n" + m_pem + "Thanks, Ann\nSee you at 10";
    }

    std::string m_pem;
    std::string m_text;
};

TEST_P(PrivateKeys, WholeTextMaskingCoversTheKeyAcrossBlocks) {
    const auto lines = splitLines(m_text);

    // Masking block by block misses a key that spans blocks: each block holds only part of it.
    std::string perBlock;
    for (const auto& block : blocks(lines))
        perBlock += Redactor::redact(block) + "\n";
    const auto body = keyBody(m_pem);
    EXPECT_TRUE(std::any_of(body.begin(), body.end(), [&](const std::string& line) {
        return perBlock.find(line) != std::string::npos;
    }));

    // Masking the lines first, then grouping, leaves nothing of the key.
    std::string stored;
    for (const auto& block : blocks(Redactor::redactLines(lines)))
        stored += block + "\n";
    expectNoKeyMaterial(stored, m_pem);
    EXPECT_EQ(stored, "Here is the deploy key, keep it safe:\n[redacted:key]\nThanks, Ann\nSee you at 10\n");

    EXPECT_EQ(Redactor::redact(m_text),
              "Here is the deploy key, keep it safe:\n[redacted:key]\nThanks, Ann\nSee you at 10");
}

TEST_P(PrivateKeys, AKeyCutBeforeItsEndMarkerIsStillMasked) {
    // Node text is cut at 4000 characters, and a terminal shows only part of a long key: here the
    // key stops 40 characters into its twelfth line.
    auto lines = splitLines(m_text);
    std::string cut;
    for (std::size_t i = 0; i < 12; ++i)
        cut += lines[i] + "\n";
    cut += lines[12].substr(0, 40) + "\nThanks, Ann";
    std::string stored = Redactor::redact(cut);
    const auto begin = cut.find("-----BEGIN");
    expectNoKeyMaterial(stored, cut.substr(begin, cut.rfind("\nThanks") - begin));
    EXPECT_EQ(stored, "Here is the deploy key, keep it safe:\n[redacted:key]\nThanks, Ann");
}

INSTANTIATE_TEST_SUITE_P(
    Openssl, PrivateKeys,
    ::testing::Values(KeyCase{2048, "", "rsa2048_pkcs8"}, KeyCase{4096, "", "rsa4096_pkcs8"},
                      KeyCase{2048, "-traditional", "rsa2048_traditional"},
                      KeyCase{4096, "-traditional -aes128 -passout pass:kivro", "rsa4096_encrypted"}));

TEST(PrivateKeyMasking, KeysInOneLineAndSeveralKeysInARow) {
    const std::string one =
        "-----BEGIN EC PRIVATE KEY----- MHcCAQEEIBkg4LVWM9nuwNSk3yByxZpYRTBnVJk5oVBrkgv2AmR0 "
        "-----END EC PRIVATE KEY-----";
    EXPECT_EQ(Redactor::redact("key: " + one + " done"), "key: [redacted:key] done");

    const std::string two =
        "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmU=\n"
        "-----END OPENSSH PRIVATE KEY-----\nmiddle\n"
        "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqGSM49=\n-----END PRIVATE KEY-----";
    EXPECT_EQ(Redactor::redact(two), "[redacted:key]\nmiddle\n[redacted:key]");

    // A begin marker with no end before the next key: both are masked, the text after is kept.
    const std::string unterminated =
        "-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEAu1SU1LfVLPHCozMxH2Mo4lgOEePzNm0\n"
        "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqGSM49=\n"
        "-----END PRIVATE KEY-----\nBest, Ann";
    EXPECT_EQ(Redactor::redact(unterminated), "[redacted:key]\n[redacted:key]\nBest, Ann");

    // After a cut key, ordinary lines stay, also short words and "Name: value" lines.
    EXPECT_EQ(
        Redactor::redact(
            "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqGSM49\nAwEH\nThanks\nNote: call me"),
        "[redacted:key]\nThanks\nNote: call me");

    // Public keys and certificates are not secrets.
    const std::string pub =
        "-----BEGIN PUBLIC KEY-----\nMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE\n-----END PUBLIC KEY-----";
    EXPECT_EQ(Redactor::redact(pub), pub);
}

} // namespace
