#pragma once

#include <cstddef>

namespace kivro {

// The relative energy (0 to 1) of one block of microphone samples, for the live level and the
// quiet test of a recording: the block's loudness in decibels from -50 dB (0) to -10 dB (1), so
// plain speech peaks well above 0.2 and the hum of a room stays below it. Samples that are not
// finite count as silence; an empty block is silence.
float speechLevel(const float* samples, std::size_t count);

} // namespace kivro
