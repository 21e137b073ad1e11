// The running app captures a window that shows secrets with invisible characters beside and inside
// them, as chat apps and web editors leave them, and between direction marks glued to words: nothing
// of them reaches the memory file, and an AI app searching through kivro-mcp finds the window's text
// but none of the secrets.
#include "KivroCore/Memory/Store/MemoryStore.h"

#include "RunningKivro.h"
#include "SearchMemory.h"
#include "SecretSamples.h"
#include "StoredText.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <array>

using namespace kivro;

namespace {

// Every text the capture wrote into the file.
std::string everythingStored(const std::filesystem::path& file) {
    MemoryStore store(file, true);
    return test::everythingStored(store);
}

std::filesystem::path storeFile() {
    return test::testHome() / ".local/share/Kivro/memory.sqlite";
}

// Runs Kivro with Memory on while the accessibility fixture shows `labels` in a window titled
// `title`, until a search for `query` through kivro-mcp finds `seen` and the file holds `stored`
// (the first capture may come before the labels are on the bus; the backstop reads it again).
// What the last search found; empty with a failure when the app did not start.
std::string captureShown(const std::string& labels, const std::string& title, const std::string& query,
                         const std::string& seen, const std::string& stored) {
    const auto home = test::testHome();
    test::writeFile(home / ".config/Kivro/settings.json", R"({"memoryEnabled": true})");
    test::writeFile(home / "labels.txt", labels);
    test::RunningKivro kivro;
    if (!kivro.waitFor("launch:done")) {
        ADD_FAILURE() << kivro.stderrText().toStdString();
        return {};
    }
    QProcess notes;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    notes.setProcessEnvironment(env);
    notes.start(KIVRO_A11Y_FIXTURE, {"--labels-file", QString::fromStdString((home / "labels.txt").string()),
                                     "--title", QString::fromStdString(title)});
    EXPECT_TRUE(notes.waitForStarted());
    // Capture waits while the user is away; the user moves the pointer as they look at the window.
    QProcess::execute("xdotool",
                      {"mousemove_relative", "--", "1", "0", "mousemove_relative", "--", "-1", "0"});
    std::string found;
    for (QDeadlineTimer deadline(std::chrono::seconds(75)); !deadline.hasExpired(); QTest::qWait(500)) {
        found = test::searchMemory(query);
        if (found.find(seen) != std::string::npos &&
            everythingStored(storeFile()).find(stored) != std::string::npos)
            break;
    }
    notes.terminate();
    notes.waitForFinished(5000);
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
    EXPECT_NE(found.find(seen), std::string::npos) << found << "\n" << kivro.stderrText().toStdString();
    return found;
}

TEST(KivroMaskedSecrets, SecretsBesideInvisibleCharactersAreNeitherStoredNorFound) {
    // One secret of each kind a line, each with an invisible character right after it or inside it;
    // and each again glued to the words around it by direction marks and joiners, as apps that
    // write right to left put them in place of spaces.
    const auto& kinds = test::secretKinds();
    const auto& marks = test::invisibleCharacters();
    std::string labels = "The lighthouse keeper rows out at dawn with the mail sack.\n";
    const std::array<const char*, 4> betweenWords{"\u200F", "\u200D", "\u200E", "\u2060"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string& mark = marks[i % marks.size()].utf8;
        const std::string value = i % 2 ? test::splitBy(kinds[i].value, mark) : kinds[i].value + mark;
        labels += kinds[i].before + value + " noted\n";
        labels += std::string("ref") + betweenWords[i % 4] + kinds[i].before + kinds[i].value +
                  betweenWords[(i + 1) % 4] + "ok\n";
    }
    const std::string titleToken = "ghp_" + test::filler(36, "Zy9Xw8Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0F");
    const std::string found = captureShown(labels, "Harbour notes " + titleToken + "\u200B",
                                           "lighthouse keeper", "mail sack", "noted");
    ASSERT_NE(found.find("mail sack"), std::string::npos);

    const std::string stored = everythingStored(storeFile());
    ASSERT_NE(stored.find("noted"), std::string::npos) << stored;
    EXPECT_NE(stored.find("[redacted:"), std::string::npos) << stored;
    for (const auto& kind : kinds) {
        EXPECT_EQ(test::leakedPiece(stored, kind.value), "") << kind.name << " stored:\n" << stored;
        EXPECT_EQ(test::leakedPiece(found, kind.value), "") << kind.name << " found:\n" << found;
    }
    EXPECT_EQ(test::leakedPiece(stored, titleToken), "") << stored;
    // Searching for a token's own characters finds no stored text.
    const std::string search = test::searchMemory(test::filler(36));
    EXPECT_EQ(search.find("noted"), std::string::npos) << search;
}

// Secrets as people write them, shown in a window as its lines: none reaches the memory file or
// an AI app searching through kivro-mcp, while the window's ordinary text does.
TEST(KivroMaskedSecrets, SecretsAsPeopleWriteThemAreNeitherStoredNorFound) {
    std::string labels = "The harbour master logs the tides at noon in the blue ledger.\n";
    for (const auto& secret : test::writtenSecrets()) {
        for (const auto& line : secret.lines)
            labels += line + "\n";
        labels += std::string("Filed under ") + secret.name + "\n";
    }
    const std::string found = captureShown(labels, "Harbour ledger", "harbour master", "blue ledger",
                                           "Filed under recovery_phrase");
    ASSERT_NE(found.find("blue ledger"), std::string::npos);

    const std::string stored = everythingStored(storeFile());
    ASSERT_NE(stored.find("Filed under recovery_phrase"), std::string::npos) << stored;
    for (const auto& secret : test::writtenSecrets()) {
        EXPECT_NE(stored.find(std::string("Filed under ") + secret.name), std::string::npos) << stored;
        EXPECT_EQ(test::leakedPiece(stored, secret.value), "") << secret.name << " stored:\n" << stored;
        EXPECT_EQ(test::leakedPiece(found, secret.value), "") << secret.name << " found:\n" << found;
        // The reply names the query; what it found must not hold the secret.
        const std::string query = test::compact(secret.value).substr(0, 12);
        std::string search = test::searchMemory(query);
        for (auto at = search.find(query); at != std::string::npos; at = search.find(query))
            search.erase(at, query.size());
        EXPECT_EQ(test::leakedPiece(search, secret.value), "") << secret.name << " searched:\n" << search;
    }
    for (const char* word : {"Bearer", "senha", "Password"}) {
        const std::string search = test::searchMemory(word);
        for (const auto& secret : test::writtenSecrets())
            EXPECT_EQ(test::leakedPiece(search, secret.value), "")
                << word << " finds " << secret.name << ":\n"
                << search;
    }
}

} // namespace
