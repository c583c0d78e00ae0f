#include "check/pasted.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "check/transcript.h"
#include "worked_example.h"

namespace series_solver::check {
namespace {

// The worked session's entries: 1 (refused), 10, 1, 0 and a final Enter.
const std::vector<std::string> kEntries = {"1", "10", "1", "0", ""};

// `text` with the first `from` replaced by `to`; the test fails when it has none.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Every "\n" as "\r\n".
std::string withCrLf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The worked session as a pipe gives it, from its screen by hand: each entry and
// its line end taken out after its prompt, the final Enter's line end too.
std::string workedOutput() {
  std::string text = kWorkedSessionScreen;
  text = replaced(text, "N=1\n", "N=");
  text = replaced(text, "N=10\n", "N=");
  text = replaced(text, "y(0)=1\n", "y(0)=");
  text = replaced(text, "y'(0)=0\n", "y'(0)=");
  EXPECT_EQ(text.back(), '\n');
  text.pop_back();
  return text;
}

TEST(Pasted, ConsoleCopyOfTheCourseProgramIsTheSameWithItsEntriesTakenOut) {
  const std::string screen = kWorkedSessionScreen;
  // As copied, and with the final Enter's line end dropped, as a copy often does.
  for (const std::string& text : {screen, screen.substr(0, screen.size() - 1)}) {
    const PastedCheck check = comparePasted(kEntries, text);
    EXPECT_EQ(check.difference.verdict, Verdict::same) << check.difference.sentence;
    EXPECT_EQ(check.echoesTakenOut, 5u);
    EXPECT_EQ(check.note,
              "Your text holds what was typed, as a console window shows it (N=1): 5 entries were taken out and "
              "compared where they were typed, the lines counted as in your text.");
    // What it was held to: the worked session's screen, the last Enter's line end included.
    EXPECT_EQ(check.expectedText, screen);
  }
}

TEST(Pasted, PipedOutputOfTheCourseProgramIsTheSameAsItStands) {
  const PastedCheck check = comparePasted(kEntries, workedOutput());
  EXPECT_EQ(check.difference.verdict, Verdict::same) << check.difference.sentence;
  EXPECT_EQ(check.echoesTakenOut, 0u);
  EXPECT_EQ(check.note, "");
  // Held to the course program's output alone.
  EXPECT_EQ(check.expectedText, workedOutput());
}

// A console's copy with one fault: its class, and the place on the copy's own
// lines (the series is on line 18 of the worked screen, "N=1" on line 7).
struct Fault {
  const char* name;
  std::string text;
  Verdict verdict;
  std::size_t line, column;
};

TEST(Pasted, FaultsInAConsoleCopyAreFoundOnItsOwnLines) {
  const std::string screen = kWorkedSessionScreen;
  const std::vector<Fault> faults = {
      {"seven digits", replaced(screen, "(-0.166667)", "(-0.1666667)"), Verdict::numberText, 18, 7},
      {"trailing space", replaced(screen, "x^9\n", "x^9 \n"), Verdict::spacing, 18, 54},
      {"letter case", replaced(screen, "Press enter", "press enter"), Verdict::letterCase, 16, 1},
      {"a wrong value", replaced(screen, "(0.00555556)", "(0.00555557)"), Verdict::value, 18, 22},
      // The first prompt missing: "1" typed on a line of its own.
      {"no prompt", replaced(screen, "N=1\n", "1\n"), Verdict::prompt, 7, 1},
      {"CR LF", withCrLf(screen), Verdict::lineEnds, 1, 54},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const PastedCheck check = comparePasted(kEntries, fault.text);
    EXPECT_EQ(check.difference.verdict, fault.verdict) << check.difference.sentence;
    EXPECT_EQ(check.difference.line, fault.line) << check.difference.sentence;
    EXPECT_EQ(check.difference.column, fault.column) << check.difference.sentence;
    EXPECT_EQ(check.echoesTakenOut, 5u);
  }
}

TEST(Pasted, TextWithoutTheEntriesIsComparedAsOutputAlone) {
  // Nothing at all, and text that is not the program's.
  for (const std::string text : {"", "hello\n"}) {
    const PastedCheck check = comparePasted(kEntries, text);
    EXPECT_NE(check.difference.verdict, Verdict::same);
    EXPECT_EQ(check.echoesTakenOut, 0u);
  }
  // Output alone with a fault: found where it stands in the text (line 17 there).
  const PastedCheck check = comparePasted(kEntries, replaced(workedOutput(), "(-0.166667)", "(-0.1666667)"));
  EXPECT_EQ(check.difference.verdict, Verdict::numberText) << check.difference.sentence;
  EXPECT_EQ(check.difference.line, 14u) << check.difference.sentence;
}

TEST(Pasted, AGigabyteSeriesLineIsMadeOnlyAsFarAsTheText) {
  // N = 2147483647 with an infinite y(0): the course program's series line would
  // take about 33 GB. A text of its first lines is compared within memory and
  // time, and lacks the rest.
  const std::vector<std::string> entries = {"2147483647", "1e39", "1", ""};
  const PastedCheck check = comparePasted(entries, "This program solves the differential equation y''=-xy\n");
  EXPECT_EQ(check.difference.verdict, Verdict::missingOutput) << check.difference.sentence;
  EXPECT_EQ(check.difference.line, 2u);
}

// A run of a program that printed `marked`, its output with a '|' where it waited
// (the worked session's text has none), and the same run as its console showed
// it: each entry and a line end where it was typed.
struct SeenRun {
  Transcript transcript;
  std::string screen;
};

SeenRun runOf(std::string_view marked) {
  SeenRun run;
  std::size_t typed = 0;
  for (const char c : marked) {
    if (c != '|') {
      run.transcript.output += c;
      run.screen += c;
      continue;
    }
    run.transcript.waits.push_back(run.transcript.output.size());
    if (typed < kEntries.size()) {
      run.screen += kEntries[typed++];
      run.screen += '\n';
    }
  }
  run.transcript.entriesGiven = typed;
  run.transcript.end = Transcript::End::exited;
  return run;
}

TEST(Pasted, AConsoleCopyGetsTheSameClassAndSentenceAsTheRunItShows) {
  // The worked session by hand, a '|' where the course program waits.
  std::string course = kWorkedSessionScreen;
  course = replaced(course, "N=1\n", "N=|");
  course = replaced(course, "N=10\n", "N=|");
  course = replaced(course, "y(0)=1\n", "y(0)=|");
  course = replaced(course, "y'(0)=0\n", "y'(0)=|");
  course.back() = '|';
  std::string crlf;
  for (const char c : course) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Runs that text can tell from the course program's, each of another class.
  const std::vector<std::string> runs = {
      course,
      replaced(course, "(-0.166667)", "(-0.1666667)"),
      replaced(course, "x^9\n", "x^9 \n"),
      replaced(course, "Press enter", "press enter"),
      replaced(course, "(0.00555556)", "(0.00555557)"),
      replaced(course, "N=|", "|"),
      replaced(course, "+(-7.71605e-05)x^9", ""),
      course + "Goodbye\n",
      crlf,
  };
  const Transcript expected = expectedTranscript(kEntries, LineEnds::lf);
  std::vector<Verdict> verdicts;
  for (const std::string& marked : runs) {
    const SeenRun run = runOf(marked);
    const Difference want = compareTranscripts(expected, run.transcript, kEntries);
    const PastedCheck got = comparePasted(kEntries, run.screen);
    SCOPED_TRACE(want.sentence);
    EXPECT_EQ(got.difference.verdict, want.verdict);
    EXPECT_EQ(got.difference.sentence, want.sentence);
    EXPECT_EQ(got.difference.line, want.line);
    EXPECT_EQ(got.difference.column, want.column);
    EXPECT_EQ(got.difference.expectedLine, want.expectedLine);
    EXPECT_EQ(got.difference.gotLine, want.gotLine);
    EXPECT_EQ(got.echoesTakenOut, 5u);
    verdicts.push_back(want.verdict);
  }
  EXPECT_EQ(verdicts, (std::vector<Verdict>{Verdict::same, Verdict::numberText, Verdict::spacing, Verdict::letterCase,
                                            Verdict::value, Verdict::prompt, Verdict::missingOutput,
                                            Verdict::extraOutput, Verdict::lineEnds}));
}

}  // namespace
}  // namespace series_solver::check
