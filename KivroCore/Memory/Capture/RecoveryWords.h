#pragma once

#include <span>
#include <string_view>

namespace kivro {

// The published English word list of wallet recovery phrases (BIP-39): 2048 words of small ASCII
// letters, sorted.
std::span<const std::string_view> recoveryWords();

// Whether `word` (small letters) is on the list.
bool isRecoveryWord(std::string_view word);

} // namespace kivro
