// The buffered console streams at their edges, with a 4-byte output buffer so that
// every block the sink is handed shows where a flush happened.
#include "console/io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace series_solver {
namespace {

using testing::inputFrom;
using testing::unreadRest;

constexpr std::size_t kCapacity = 4;

// One call on an Output.
struct Step {
  enum Kind { kText, kLineEnd, kFlush, kReserve, kThrough } kind;
  std::string text;      // kText, kThrough: what is written; kReserve: what is written in the room
  std::size_t room = 0;  // kReserve: the size asked of reserveOutput
};

Step write(std::string text) { return {Step::kText, std::move(text)}; }
Step lineEnd() { return {Step::kLineEnd, {}}; }
Step flush() { return {Step::kFlush, {}}; }
Step reserve(std::size_t room, std::string text) { return {Step::kReserve, std::move(text), room}; }
Step through(std::string text) { return {Step::kThrough, std::move(text)}; }

void apply(Output& out, const Step& step) {
  switch (step.kind) {
    case Step::kText:
      writeText(out, step.text);
      break;
    case Step::kLineEnd:
      writeLineEnd(out);
      break;
    case Step::kFlush:
      flushOutput(out);
      break;
    case Step::kThrough:
      writeThrough(out, step.text);
      break;
    case Step::kReserve: {
      char* room = reserveOutput(out, step.room);
      std::memcpy(room, step.text.data(), step.text.size());
      commitOutput(out, room + step.text.size());
      break;
    }
  }
}

struct OutputCase {
  const char* what;
  std::vector<Step> steps;
  std::vector<int> answers;  // the sink's answer to each block in turn, 0 once they run out
  std::vector<std::string> blocks;  // every block handed to the sink, in order
  int error = 0;
};

// An Output whose sink records each block it is handed.
struct Recorded {
  std::vector<int> answers;
  std::vector<std::string> blocks;
  Output out;
};

// Applies each case's steps to an Output whose sink records the blocks. A writer
// that stops making progress hangs here, and CTest's time limit for the test ends
// it and names it.
void checkOutputCases(const std::vector<OutputCase>& cases) {
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    Recorded state{c.answers, {}, {}};
    state.out = makeOutput(
        [&state](std::span<const char> bytes) {
          const std::size_t index = state.blocks.size();
          state.blocks.emplace_back(bytes.data(), bytes.size());
          return index < state.answers.size() ? state.answers[index] : 0;
        },
        kCapacity);
    for (const Step& step : c.steps) apply(state.out, step);
    EXPECT_EQ(state.blocks, c.blocks);
    EXPECT_EQ(state.out.error, c.error);
    EXPECT_EQ(outputFailed(state.out), c.error != 0);
  }
}

TEST(Output, HandsFullBuffersAndLineEndsToTheSink) {
  checkOutputCases({
      {"text that exactly fills the buffer waits", {write("abcd")}, {}, {}},
      {"until more text comes", {write("abcd"), write("e")}, {}, {"abcd"}},
      {"or a flush", {write("abcd"), flush()}, {}, {"abcd"}},
      {"empty text into a full buffer", {write("abcd"), write("")}, {}, {}},
      {"pieces filling the buffer", {write("ab"), write("cd"), write("ef")}, {}, {"abcd"}},
      {"text longer than several buffers", {write("abcdefghij"), flush()}, {}, {"abcd", "efgh", "ij"}},
      {"a partly filled buffer is topped up", {write("a"), write("bcdefghi"), flush()}, {}, {"abcd", "efgh", "i"}},
      {"a line end flushes", {write("ab"), lineEnd()}, {}, {"ab\n"}},
      {"a line end fits the last byte", {write("abc"), lineEnd()}, {}, {"abc\n"}},
      {"a line end into a full buffer", {write("abcd"), lineEnd()}, {}, {"abcd", "\n"}},
      {"a line end alone", {lineEnd(), lineEnd()}, {}, {"\n", "\n"}},
      {"nothing pending, nothing handed", {flush(), write(""), flush()}, {}, {}},
      {"a block written through goes whole, after what is pending",
       {write("ab"), through("cdefgh"), write("i"), flush()}, {}, {"ab", "cdefgh", "i"}},
      {"an empty block written through hands nothing", {through("")}, {}, {}},
  });
}

// After the sink fails, text is dropped, but each line end is still offered to it
// on its own, as a stream would; the first error is kept whatever comes after.
TEST(Output, AfterAFailedWriteOnlyLineEndsReachTheSink) {
  checkOutputCases({
      {"failure handing a full buffer",
       {write("abcdef"), write("gh"), lineEnd(), write("ijklmnop"), reserve(2, "qr"), lineEnd(), flush()},
       {EIO, ENOSPC, 0},
       {"abcd", "\n", "\n"},
       EIO},
      {"failure at a line end",
       {write("ab"), lineEnd(), write("cdefghij"), lineEnd(), write("k"), flush()},
       {EPIPE, ENOSPC},
       {"ab\n", "\n"},
       EPIPE},
      {"failure at a flush", {write("abc"), flush(), write("d"), lineEnd(), flush()}, {ENOSPC, 0}, {"abc", "\n"}, ENOSPC},
      {"failure writing a block through",
       {write("a"), through("bcdefg"), through("hi"), lineEnd()},
       {0, EPIPE, 0},
       {"a", "bcdefg", "\n"},
       EPIPE},
  });
}

// reserveOutput gives room right after the pending text, or hands the pending text
// to the sink first when the room asked for is not left.
TEST(Output, ReserveGivesRoomAtTheEndOrFlushesFirst) {
  checkOutputCases({
      {"room exactly at the end: nothing handed yet", {write("ab"), reserve(2, "cd")}, {}, {}},
      {"room exactly at the end, then a flush", {write("ab"), reserve(2, "cd"), flush()}, {}, {"abcd"}},
      {"less written than reserved", {write("a"), reserve(3, "b"), write("cd"), flush()}, {}, {"abcd"}},
      {"the whole buffer", {reserve(4, "abcd"), flush()}, {}, {"abcd"}},
      {"not enough room: flushed at once", {write("abc"), reserve(2, "de")}, {}, {"abc"}},
      {"not enough room, then a line end", {write("abc"), reserve(2, "de"), lineEnd()}, {}, {"abc", "de\n"}},
      {"a full buffer", {write("abcd"), reserve(1, "e"), flush()}, {}, {"abcd", "e"}},
  });
}

TEST(Input, GivenBackCharactersComeFirstTheLastOnTop) {
  Input in = inputFrom("abcd\xff");
  for (const char c : {'a', 'b', 'c'}) {
    EXPECT_EQ(peekChar(in), c);
    takeChar(in);
  }
  unreadChar(in, 'c');
  unreadChar(in, 'b');
  EXPECT_EQ(peekChar(in), 'b');
  unreadChar(in, '\xff');
  EXPECT_EQ(peekChar(in), 0xff);  // a byte, not the end of input
  EXPECT_EQ(unreadRest(in), "\xff" "bcd\xff");
}

// End of input, once the source has reported it, stays: a terminal would answer
// another read by waiting for the user again, so the source is not asked again
// (this one would serve more). Characters given back still come first.
TEST(Input, ASourceReturningZeroIsEndOfInputForGood) {
  const std::vector<std::string> reads = {"x", "", "y"};
  std::size_t calls = 0;
  Input in = makeInput(
      [&](std::span<char> buffer) {
        const std::string& text = reads[std::min(calls++, reads.size() - 1)];
        return text.copy(buffer.data(), buffer.size());
      },
      nullptr, kCapacity);
  EXPECT_EQ(peekChar(in), 'x');
  takeChar(in);
  EXPECT_EQ(peekChar(in), kEndOfInput);
  takeChar(in);  // takes nothing
  EXPECT_EQ(peekChar(in), kEndOfInput);
  unreadChar(in, 'x');
  EXPECT_EQ(peekChar(in), 'x');
  takeChar(in);
  EXPECT_EQ(peekChar(in), kEndOfInput);
  EXPECT_EQ(calls, 2u);  // "x", then the end; never again
}

// The tied output goes out whenever the input is about to ask its source for
// more, so a prompt is visible while the program waits for its answer.
TEST(Input, FlushesTheTiedOutputBeforeAskingTheSource) {
  std::string written;
  Output out = testing::outputTo(written);
  std::vector<std::string> writtenAtEachCall;
  Input in = testing::inputFrom("ab", 1, &out);
  testing::recordWrittenAtEachRead(in, written, writtenAtEachCall);
  writeText(out, "1");
  EXPECT_EQ(peekChar(in), 'a');
  writeText(out, "2");
  EXPECT_EQ(peekChar(in), 'a');
  takeChar(in);
  EXPECT_EQ(peekChar(in), 'b');
  takeChar(in);
  writeText(out, "3");
  EXPECT_EQ(peekChar(in), kEndOfInput);
  EXPECT_EQ(writtenAtEachCall, (std::vector<std::string>{"1", "12", "123"}));
}

}  // namespace
}  // namespace series_solver
