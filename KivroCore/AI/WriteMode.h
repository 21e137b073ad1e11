#pragma once

#include "KivroCore/AI/FieldSnapshot.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// What the write action does with a field, decided from its contents. In JSON: the raw values
// "instruction", "rewrite", "draft" and "answer".
enum class WriteMode { instruction, rewrite, draft, answer };

inline constexpr std::array<WriteMode, 4> kAllWriteModes = {WriteMode::instruction, WriteMode::rewrite,
                                                            WriteMode::draft, WriteMode::answer};

// The most text one write request carries, in characters.
inline constexpr std::size_t kWriteTextLimit = 10000;
// The nearby text sent as context: its last characters.
inline constexpr std::size_t kWriteNearbyCharacters = 3000;

std::string toString(WriteMode mode);

// A selection wins; else "/k" (any case) followed by white space or the end asks for an answer;
// else a field with text is an instruction and an empty one a draft.
WriteMode writeModeFor(const FieldSnapshot& snapshot);
// The text sent for `mode`: the value, the selection, nothing, or the question after "/k".
std::string writeModeText(WriteMode mode, const FieldSnapshot& snapshot);
// Instruction and answer replace the field's whole text; rewrite and draft only the selection or
// the caret.
bool replacesWholeField(WriteMode mode);
// "Writing", "Rewriting", "Drafting", "Answering".
std::string hudLabel(WriteMode mode);

// The "/v1/write" body for `mode` and the snapshot.
nlohmann::json writeRequestBody(WriteMode mode, const FieldSnapshot& snapshot, std::string_view locale);

// A failure text as the collapsed notch has room for: beyond 14 characters, the first 13 and "…".
std::string shortHudMessage(std::string_view message);

} // namespace kivro
