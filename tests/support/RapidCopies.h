#pragma once

// Copies made by another program a tenth of a second apart, as a user copying line after line does,
// and the history on disk as the next launch would read it. Include with Qt and the clipboard store.
#include "KivroCore/Clipboard/ClipboardStore.h"
#include "KivroCore/Support/Paths.h"

#include <QByteArray>
#include <QTest>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kivro::test {

// The texts of the history in the product folder, file and journal together.
inline std::set<std::string> recordedTexts() {
    std::set<std::string> texts;
    for (const ClipItem& item : ClipboardStore(paths::productFolder() / "Clipboard").load().items)
        texts.insert(item.text);
    return texts;
}

// Makes `count` copies with `copy`, 0.1 s apart; the texts copied.
inline std::vector<std::string> copyTenthsApart(int count,
                                                const std::function<void(const QByteArray&)>& copy) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back("rapid copy " + std::to_string(i));
        copy(QByteArray::fromStdString(texts.back()));
        // The pace of the copies, not a wait for what they did.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return texts;
}

// The copied texts the history does not hold once every one is in, or `seconds` have passed.
inline std::vector<std::string> missingFromHistory(const std::vector<std::string>& texts, int seconds = 60) {
    std::vector<std::string> missing;
    QTest::qWaitFor(
        [&] {
            const std::set<std::string> recorded = recordedTexts();
            missing.clear();
            for (const std::string& text : texts)
                if (!recorded.contains(text))
                    missing.push_back(text);
            return missing.empty();
        },
        seconds * 1000);
    return missing;
}

} // namespace kivro::test
