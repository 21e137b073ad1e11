#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// Turns the speech engine's raw text into the text dictation puts in: sound tags, doubled spaces,
// fillers, spoken "new line" and "new paragraph", repeated words, and the stock phrases a model
// invents on silence. Pure; safe on any thread. Texts are UTF-8.
namespace DictationCleanup {

// Sound tags out, runs of spaces shrunk, trimmed.
std::string verbatim(std::string_view text);
// verbatim(), then fillers, spoken commands, repeats and stray punctuation, then capitalised.
std::string light(std::string_view text);
// Whether the text is empty or one of the phrases invented on silence, ignoring case, white space
// and punctuation at the ends.
bool isLikelyHallucination(std::string_view text);
// "Zephyr, kubectl." from the user's custom words: trimmed, empty ones left out, at most 80.
std::optional<std::string> vocabularyPrompt(const std::vector<std::string>& words);
// The first letter of the text and of each sentence in upper case. A sentence starts after ".",
// "!", "?" or a line feed followed by white space; a letter straight after the mark ("notes.txt",
// "e.g.") is left as it is.
std::string capitalizeSentences(std::string_view text);

inline constexpr std::size_t kPromptWordLimit = 80;

} // namespace DictationCleanup

} // namespace kivro
