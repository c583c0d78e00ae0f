// Small helpers shared by the unit tests.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "console/io.h"

namespace series_solver::testing {

inline std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A chunk size for inputFrom that serves the whole text in one read.
inline constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

// Input that serves `text`, at most `chunk` bytes per read (1 exercises every
// refill boundary), tied to `tie` when given.
inline Input inputFrom(std::string text, std::size_t chunk = kWhole, Output* tie = nullptr) {
  return makeInput(
      [text = std::move(text), chunk, offset = std::size_t{0}](std::span<char> buffer) mutable {
        const std::size_t size = std::min({chunk, buffer.size(), text.size() - offset});
        std::memcpy(buffer.data(), text.data() + offset, size);
        offset += size;
        return size;
      },
      tie);
}

// Makes `in` record, each time it is about to ask its source for more bytes, what
// `written` (the text of an output, such as one from outputTo) holds at that moment.
inline void recordWrittenAtEachRead(Input& in, const std::string& written, std::vector<std::string>& seen) {
  in.source = [source = std::move(in.source), &written, &seen](std::span<char> buffer) {
    seen.push_back(written);
    return source(buffer);
  };
}

// Takes everything the input still holds, given-back characters first.
inline std::string unreadRest(Input& in) {
  std::string rest;
  for (int c; (c = peekChar(in)) != kEndOfInput; takeChar(in)) rest += static_cast<char>(c);
  return rest;
}

// Output that appends to `text`.
inline Output outputTo(std::string& text) {
  return makeOutput([&text](std::span<const char> bytes) {
    text.append(bytes.data(), bytes.size());
    return 0;
  });
}

}  // namespace series_solver::testing
