// Transcripts from the speech engine: every clean-up gives a trimmed text without crashing, and
// an empty clean-up is taken for nothing heard.
#include "FuzzCheck.h"

#include "KivroCore/AI/DictationCleanup.h"
#include "KivroCore/Text/Unicode.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    const std::string_view raw = fuzz::text(data, size);
    const std::string verbatim = DictationCleanup::verbatim(raw);
    FUZZ_CHECK(text::trimmed(verbatim) == verbatim);
    const std::string light = DictationCleanup::light(raw);
    FUZZ_CHECK(text::trimmed(light) == light);
    if (light.empty())
        FUZZ_CHECK(DictationCleanup::isLikelyHallucination(light));
    (void)DictationCleanup::isLikelyHallucination(raw);
    (void)DictationCleanup::capitalizeSentences(raw);
    std::vector<std::string> words;
    std::string word;
    for (char c : raw) {
        if (c == ',') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(word);
    if (auto prompt = DictationCleanup::vocabularyPrompt(words))
        FUZZ_CHECK(!prompt->empty() && prompt->back() == '.');
    return 0;
}
