// A held-out check on realistic text (a team chat, a bank mail, code with keys): every planted
// secret is masked, whether the text is masked whole or line by line as the capture engine
// offers it, and the ordinary text around the secrets is left as it was.
#include "KivroCore/Memory/Capture/Redactor.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using kivro::Redactor;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::vector<std::string> fixtureLines(const std::string& name) {
    std::vector<std::string> out;
    for (auto& line :
         lines(kivro::test::readFile(kivro::test::sourceDir() / "tests/core/Capture/data" / name)))
        if (!line.empty() && !line.starts_with("# "))
            out.push_back(line);
    return out;
}

std::string corpus() {
    std::string all;
    for (const char* name : {"chat-log.txt", "mail.txt", "code-with-keys.txt"})
        all += kivro::test::readFile(kivro::test::sourceDir() / "tests/core/Capture/data" / name) + "\n";
    return all;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts)
        out += p + "\n";
    return out;
}

TEST(RedactorCorpus, EveryPlantedSecretIsMaskedAndOrdinaryTextKept) {
    const std::string text = corpus();
    const auto secrets = fixtureLines("planted-secrets.txt");
    const auto ordinary = fixtureLines("ordinary-text.txt");
    ASSERT_GT(secrets.size(), 15u);
    ASSERT_GT(ordinary.size(), 20u);
    for (const auto& secret : secrets)
        ASSERT_NE(text.find(secret), std::string::npos) << "fixture lost its secret: " << secret;

    const std::string whole = Redactor::redact(text);
    const std::string byLines = joined(Redactor::redactLines(lines(text)));
    for (const std::string& masked : {whole, byLines}) {
        for (const auto& secret : secrets)
            EXPECT_EQ(masked.find(secret), std::string::npos) << "secret left in the clear: " << secret;
        for (const auto& words : ordinary)
            EXPECT_NE(masked.find(words), std::string::npos) << "ordinary text was changed: " << words;
    }
    EXPECT_EQ(joined(lines(whole)), byLines) << "both ways mask alike";
}

TEST(RedactorCorpus, TextWithoutSecretsComesBackUnchanged) {
    const std::string ordinary = joined(fixtureLines("ordinary-text.txt"));
    EXPECT_EQ(Redactor::redact(ordinary), ordinary);
}

} // namespace
