#include "console/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"
#include "worked_example.h"

namespace series_solver {
namespace {

using testing::inputFrom;
using testing::outputTo;
using testing::recordWrittenAtEachRead;
using testing::unreadRest;

using testing::kWhole;

// What the program writes for the worked session's input, "1\n10\n1\n0\n\n": the
// screen without the echo of what was typed, and so without the final line end.
std::string workedOutput() {
  std::string text = kWorkedSessionScreen;
  for (const std::string_view echoed : {"N=1\n", "N=10\n", "y(0)=1\n", "y'(0)=0\n"}) {
    const std::size_t prompt = echoed.find('=') + 1;
    text.erase(text.find(echoed) + prompt, echoed.size() - prompt);
  }
  text.pop_back();
  return text;
}

const std::string kWorkedOutput = workedOutput();

// The series line of a complete run: between the empty line and the last pause.
std::string seriesLineOf(const std::string& out) {
  const std::string tail = "\nPress enter to continue";
  const std::size_t start = out.rfind("\n\n") + 2;
  return out.substr(start, out.size() - tail.size() - start);
}

const std::string kWorkedLine = seriesLineOf(kWorkedOutput);
const std::string kRefusal = "N=Please enter a value larger than 1\n";

// What the program writes for a complete run, entries not echoed: the worked
// output with another number of refusals and another series line.
std::string transcript(int refusals, const std::string& seriesLine) {
  std::string text = kWorkedOutput;
  std::string refused;
  for (int i = 0; i < refusals; ++i) refused += kRefusal;
  text.replace(text.find(kRefusal), kRefusal.size(), refused);
  return text.replace(text.find(kWorkedLine), kWorkedLine.size(), seriesLine);
}

struct Session {
  int status;
  std::string out;
  std::string err;
  std::string unread;  // what the dialogue left of its input
};

// The streams made as the program makes them, the input tied to the output.
Session run(const std::string& input, std::size_t chunk = kWhole) {
  Session result;
  Output out = outputTo(result.out);
  Output err = outputTo(result.err);
  Input in = inputFrom(input, chunk, &out);
  result.status = runDialogue(in, out, err);
  result.unread = unreadRest(in);
  return result;
}

TEST(Dialogue, WorkedExample) {
  for (const std::size_t chunk : {kWhole, std::size_t{1}}) {
    const Session r = run("1\n10\n1\n0\n\n", chunk);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kWorkedOutput);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.unread, "");  // each pause took one line feed
  }
}

TEST(Dialogue, SeriesLines) {
  const struct {
    const char* input;
    const char* line;
  } cases[] = {
      {"2 3 4\n\n", "3x^0+(4)x^1"},
      {"3 0 2.5\n\n", "2.5x^1"},
      {"5 -2 0.5\n\n", "-2x^0+(0.5)x^1+(0.333333)x^3+(-0.0416667)x^4"},
      {"8 0 1\n\n", "1x^1+(-0.0833333)x^4+(0.00198413)x^7"},
      {"10 1 1\n\n",
       "1x^0+(1)x^1+(-0.166667)x^3+(-0.0833333)x^4+(0.00555556)x^6+(0.00198413)x^7+(-7.71605e-05)x^9"},
      {"13 1e39 0\n\n", "Infinityx^0+(-Infinity)x^3+(Infinity)x^6+(-Infinity)x^9+(Infinity)x^12"},
      {"4 -0 1e-40\n\n", "9.99995e-41x^1"},
      {"7 0 -0\n\n", "0x^0"},
      {"2 0 0\n\n", "0x^0"},
  };
  for (const auto& c : cases) {
    const Session r = run(c.input);
    EXPECT_EQ(r.status, 0) << c.input;
    EXPECT_EQ(seriesLineOf(r.out), c.line) << c.input;
  }
}

// Infinities carried by the chains from a0 and a1 to the end of the table, past
// the computed entries: term by term to N = 200, and at N = 3500 also the first
// block of 3000 indices that the series line writes from the settled terms.
TEST(Dialogue, SeriesLineOfALongInfiniteTable) {
  for (const int n : {200, 3500}) {
    const Session r = run(std::to_string(n) + " -1e39 1e40\n\n");
    std::string expected;
    for (int k = 0; k < n; ++k) {
      if (k % 3 == 2) continue;
      const bool negative = (k % 3 == 0) == ((k / 3) % 2 == 0);
      if (k > 0) expected += "+(";
      expected += negative ? "-Infinity" : "Infinity";
      expected += (k > 0 ? ")x^" : "x^") + std::to_string(k);
    }
    EXPECT_EQ(seriesLineOf(r.out), expected) << n;
  }
}

TEST(Dialogue, RefusesCountsUntilOneAboveOne) {
  const Session r = run("1 0 -3 2 3 4\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, transcript(3, "3x^0+(4)x^1"));
}

// A count that wraps to a large positive value is accepted: 2^32 + 2 reads as 2.
TEST(Dialogue, CountWrapsModulo2To32) {
  const Session r = run("4294967298 3 4\n\n");
  EXPECT_EQ(r.out, transcript(0, "3x^0+(4)x^1"));
}

// Each pause takes exactly one character, whatever it is.
TEST(Dialogue, PausesTakeOneCharacterEach) {
  const struct {
    const char* input;
    const char* unread;
  } cases[] = {
      {"10 1 0\n\n", ""},    // the line end after 0, then the empty line
      {"10 1 0 \n", ""},     // the space, then the line end
      {"10 1 0abc", "c"},    // any character will do
      {"10\n1\n0\n", ""},    // the second pause meets end of input
      {"10 1 0", ""},        // both pauses meet end of input
  };
  for (const auto& c : cases) {
    const Session r = run(c.input);
    EXPECT_EQ(r.status, 0) << c.input;
    EXPECT_EQ(r.out, transcript(0, kWorkedLine)) << c.input;
    EXPECT_EQ(r.unread, c.unread) << c.input;
  }
}

// Once the input has ended nothing more is asked of it: a terminal would answer
// by waiting for the user again. Here the source would serve more after its end;
// the pauses return at once all the same, and a number right at the end of input
// still counts.
TEST(Dialogue, AnEndOfInputIsFinal) {
  for (const std::string input : {"10 1 0", "10 1 0\n"}) {
    SCOPED_TRACE(input);
    const std::vector<std::string> reads = {input, "", "\n\n"};
    std::size_t calls = 0;
    std::string written, diagnostics;
    Output out = outputTo(written);
    Output err = outputTo(diagnostics);
    Input in = makeInput(
        [&](std::span<char> buffer) {
          const std::string& text = reads[std::min(calls++, reads.size() - 1)];
          return text.copy(buffer.data(), buffer.size());
        },
        &out);
    EXPECT_EQ(runDialogue(in, out, err), 0);
    EXPECT_EQ(written, transcript(0, kWorkedLine));
    EXPECT_EQ(calls, 2u);  // the input, then its end
  }
}

// Whenever the dialogue asks its input for more bytes, everything it wrote is
// already out, ending with the prompt it waits at.
TEST(Dialogue, EveryPromptIsOutBeforeTheProgramWaits) {
  std::string written;
  std::vector<std::string> seenAtEachRead;
  Output out = outputTo(written);
  Output err = outputTo(written);
  Input in = inputFrom("10\n1\n0\n\n", 1, &out);
  recordWrittenAtEachRead(in, written, seenAtEachRead);
  ASSERT_EQ(runDialogue(in, out, err), 0);
  const std::string pause = "Press enter to continue";
  const auto waitsAt = [&](const std::string& prompt) {
    for (const std::string& seen : seenAtEachRead) {
      if (seen.size() >= prompt.size() && seen.compare(seen.size() - prompt.size(), prompt.size(), prompt) == 0) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(waitsAt("N="));
  EXPECT_TRUE(waitsAt("y(0)="));
  EXPECT_TRUE(waitsAt("y'(0)="));
  EXPECT_TRUE(waitsAt("x^9\n" + pause));  // the second pause
  EXPECT_EQ(written, transcript(0, kWorkedLine));
}

// An input not tied to the output (untied, or tied to another output) would leave
// each prompt unflushed while the dialogue waits: a debug build stops at the start.
// (In a release build the dialogue runs; the prompts then go out only at the end.)
TEST(DialogueDeathTest, InputNotTiedToTheOutputIsRefusedInDebugBuilds) {
  std::string written, diagnostics, elsewhere;
  Output out = outputTo(written);
  Output err = outputTo(diagnostics);
  Output other = outputTo(elsewhere);
  for (Output* tie : {static_cast<Output*>(nullptr), &other}) {
    Input in = inputFrom("10 1 0\n\n", kWhole, tie);
    EXPECT_DEBUG_DEATH(runDialogue(in, out, err), "tied to its output");
  }
}

// A value that cannot be read ends the run: a line end closes the prompt, one line
// on the error output names the value, status 1.
TEST(Dialogue, UnreadableValueEndsTheRun) {
  const struct {
    const char* input;
    const char* outEnd;
    const char* err;
  } cases[] = {
      {"", "N=\n", "series-solver: no number for N\n"},
      {"  \n", "N=\n", "series-solver: no number for N\n"},
      {"ten", "N=\n", "series-solver: no number for N\n"},
      {"1\n", "larger than 1\nN=\n", "series-solver: no number for N\n"},
      {"-", "N=\n", "series-solver: no number for N\n"},
      {"10\n", "y(0)=\n", "series-solver: no number for y(0)\n"},
      {"10 x 1", "y(0)=\n", "series-solver: no number for y(0)\n"},
      {"10 -. 1", "y(0)=\n", "series-solver: no number for y(0)\n"},
      {"10 1", "y'(0)=\n", "series-solver: no number for y'(0)\n"},  // input ended right after 1
      {"10 1 e", "y'(0)=\n", "series-solver: no number for y'(0)\n"},
  };
  for (const auto& c : cases) {
    for (const std::size_t chunk : {kWhole, std::size_t{1}}) {
      const Session r = run(c.input, chunk);
      EXPECT_EQ(r.status, 1) << c.input;
      EXPECT_TRUE(r.out.ends_with(c.outEnd)) << c.input << ": " << r.out;
      EXPECT_EQ(r.err, c.err) << c.input;
    }
  }
}

// A sink that fails after `accepted` bytes, as a full device does.
Output failingOutput(std::string& text, std::size_t accepted) {
  return makeOutput([&text, accepted](std::span<const char> bytes) {
    if (text.size() + bytes.size() > accepted) return ENOSPC;
    text.append(bytes.data(), bytes.size());
    return 0;
  });
}

TEST(Dialogue, FailedWriteIsReportedWithStatusOne) {
  for (const std::size_t accepted : {std::size_t{0}, std::size_t{100}, std::size_t{250}}) {
    std::string written, diagnostics;
    Output out = failingOutput(written, accepted);
    Output err = outputTo(diagnostics);
    Input in = inputFrom("10 1 0\n\n", kWhole, &out);
    EXPECT_EQ(runDialogue(in, out, err), 1) << accepted;
    EXPECT_EQ(diagnostics, "series-solver: cannot write to standard output: No space left on device\n");
    EXPECT_LE(written.size(), accepted);
  }
}

// The second pause's prompt is the last thing written. Its write fails as the pause
// is about to wait for input, or, when input has already ended and the pause does
// not wait, only at the final flush; either way the failure is reported.
TEST(Dialogue, FailedWriteOfTheLastPromptIsReported) {
  const std::string complete = transcript(0, "3x^0+(4)x^1");
  for (const char* input : {"2 3 4 ", "2 3 4"}) {
    std::string written, diagnostics;
    Output out = failingOutput(written, complete.size() - 1);
    Output err = outputTo(diagnostics);
    Input in = inputFrom(input, kWhole, &out);
    EXPECT_EQ(runDialogue(in, out, err), 1) << input;
    EXPECT_EQ(written, complete.substr(0, complete.rfind('\n') + 1)) << input;
    EXPECT_EQ(diagnostics, "series-solver: cannot write to standard output: No space left on device\n") << input;
  }
}

// What an observer is told, and what the program had written by then.
struct Observed {
  int calls = 0;
  DialogueRecord record;
  std::vector<float> computed;
  std::string writtenThen;
};
Observed observed;
const std::string* observedOutput = nullptr;

void observe(const DialogueRecord& record) {
  ++observed.calls;
  observed.record = record;
  observed.computed.assign(record.coefficients->computed.begin(),
                           record.coefficients->computed.begin() + static_cast<std::ptrdiff_t>(record.coefficients->computedCount));
  observed.writtenThen = *observedOutput;
}

Observed runObserved(const std::string& input) {
  observed = {};
  std::string written, diagnostics;
  observedOutput = &written;
  Output out = outputTo(written);
  Output err = outputTo(diagnostics);
  Input in = inputFrom(input, kWhole, &out);
  runDialogue(in, out, err, observe);
  observed.record.coefficients = nullptr;  // gone with the dialogue
  return observed;
}

// The observer hears N, y(0) and y'(0) as read (N after its refusals, the reals
// rounded to single precision) and the computed coefficients, once, before the
// first pause; a run that ends before its entries are read tells it nothing.
TEST(Dialogue, ObserverIsToldTheEntriesAndCoefficientsOnceBeforeTheFirstPause) {
  const Observed r = runObserved("1\n7\n0.1\n-2.5\n\n\n");
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.record.termCount, 7);
  EXPECT_EQ(testing::bitsOf(r.record.y0), testing::bitsOf(0.1f));
  EXPECT_EQ(testing::bitsOf(r.record.dy0), testing::bitsOf(-2.5f));
  // a_3 = -a_0 / 6, a_4 = -a_1 / 12, a_5 = -a_2 / 20, a_6 = -a_3 / 30, each rounded to float.
  const float a3 = static_cast<float>(-static_cast<double>(0.1f) / 6);
  const float a6 = static_cast<float>(-static_cast<double>(a3) / 30);
  const std::vector<float> expected{0.1f, -2.5f, 0.0f, a3, 2.5f / 12, -0.0f, a6};
  ASSERT_EQ(r.computed.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(testing::bitsOf(r.computed[k]), testing::bitsOf(expected[k])) << "a_" << k;
  }
  EXPECT_NE(r.writtenThen.find("Please enter the boundary values:\ny(0)="), std::string::npos);
  EXPECT_EQ(r.writtenThen.find("Press enter"), std::string::npos);

  for (const char* input : {"10\n1\n", "", "x"}) EXPECT_EQ(runObserved(input).calls, 0) << input;
}

}  // namespace
}  // namespace series_solver
