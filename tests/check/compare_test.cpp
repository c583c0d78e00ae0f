/*
 * Checks the verdicts, positions and sentences that compareTranscripts and compareOutputs give
 * when a program's run differs from the course program's, and the transcripts that
 * expectedTranscript makes to compare with. Nearly everything derives from one worked session: its
 * screen is turned into a text with '|' at each wait, and marked turns such a text into a
 * Transcript. Failing runs are made by changing that text before it is marked, so wait offsets
 * follow the change by themselves. Two tables of cases drive parameterized tests, one for
 * differences in a full dialogue and one for runs after a read that fails; single tests cover the
 * rest.
 */
#include "check/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "check/transcript.h"
#include "worked_example.h"

namespace series_solver::check {
namespace {

// The worked session's entries: 1 (refused), 10, 1, 0 and a final Enter.
const std::vector<std::string> kEntries = {"1", "10", "1", "0", ""};

// A transcript written as its output with a '|' at each wait (the text has none).
Transcript marked(std::string_view text, std::size_t entriesGiven = kEntries.size(),
                  Transcript::End end = Transcript::End::exited, int status = 0) {
  // The '|' itself is dropped, and a wait is stored as the number of output characters before it:
  // "N=|x" gives the output "N=x" and one wait at 2. Two marks in a row give two waits at one
  // offset, which is how a program that reads twice at one prompt is written.
  Transcript transcript;
  for (const char c : text) {
    if (c == '|') {
      transcript.waits.push_back(transcript.output.size());
    } else {
      transcript.output += c;
    }
  }
  // No more entries can be given than there are waits, so a short text may rely on the default of
  // five: a text with two waits gets 2. Cases where the program waits in vain have more waits than
  // entries.
  transcript.entriesGiven = std::min(entriesGiven, transcript.waits.size());
  transcript.end = end;
  transcript.status = status;
  return transcript;
}

// The worked session as the program writes it, from the session's screen: each
// echoed entry and its line end taken out where the program waited for it. The
// screen's last line end is the echo of the final Enter.
std::string markedWorkedOutput() {
  // Only what follows the '=' is cut, together with its line end: for "N=10\n" the prompt is 2
  // characters long, so the 3 characters "10\n" become "|". An empty line after the entry stays,
  // which is why the second prompt reads "N=|\n" in the result.
  std::string text = kWorkedSessionScreen;
  // The line end in each string keeps "N=1\n" from matching the start of "N=10\n". All four
  // strings have to occur in the screen, so a change to the worked session's entries must be
  // carried over to this list and to kEntries.
  for (const std::string_view echoed : {"N=1\n", "N=10\n", "y(0)=1\n", "y'(0)=0\n"}) {
    const std::size_t prompt = echoed.find('=') + 1;
    text.replace(text.find(echoed) + prompt, echoed.size() - prompt, "|");
  }
  text.back() = '|';
  return text;
}

// The base text of most cases, with five waits, one for each of kEntries. It has to be defined
// before kBanner, which is computed from it during start-up, in the order of definition.
const std::string kMarked = markedWorkedOutput();

// Changes the first occurrence only, which the cases count on: "N=|" picks the first of the two N
// prompts. A text that is not found is recorded as a test failure naming it, and replace then
// throws because the position is out of range, so a case cannot quietly run unchanged. EXPECT is
// used because ASSERT needs a function that returns nothing.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// The search goes on after the inserted text. Changing "\n" to "\r\n" would otherwise find the
// line end it has just put in and never finish.
std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(ExpectedTranscript, IsCutAtItsCapAsARunStoppedAtTheOutputLimit) {
  // N = 2147483647 with an infinite y(0): a series line of about 33 GB, every term
  // infinite or not a number, none of them zero.
  const std::vector<std::string> entries = {"2147483647", "1e39", "1", ""};
  const std::size_t cap = 100000;
  const Transcript cut = expectedTranscript(entries, LineEnds::lf, cap);
  EXPECT_EQ(cut.output.size(), cap);
  EXPECT_EQ(cut.end, Transcript::End::outputLimit);
  EXPECT_EQ(cut.status, 0);
  // The three entries typed before the line; no wait after the cut.
  EXPECT_EQ(cut.entriesGiven, 3u);
  // Stops the test here if the count is wrong, because back() on the next line needs a non-empty
  // list.
  ASSERT_EQ(cut.waits.size(), 3u);
  EXPECT_LT(cut.waits.back(), cap);
  // 1e39 is beyond the largest float, so a_0 is infinite. a_2 is zero and has no term in the line,
  // and a_3 = -a_0 / 6 is again infinite with the sign flipped.
  EXPECT_NE(cut.output.find("\n\nInfinityx^0+(1)x^1+(-Infinity)x^3+"), std::string::npos);
  // A run cut at the same place is the same; one that printed less and ended is not.
  Transcript run = cut;
  EXPECT_EQ(compareTranscripts(cut, run, entries).verdict, Verdict::same);
  // Half the cap still lies far beyond the three prompts, so the run keeps the same waits and
  // differs only in stopping early. Its output is a true prefix of the expected one, hence missing
  // output and not another class.
  run.output.resize(cap / 2);
  run.end = Transcript::End::exited;
  EXPECT_EQ(compareTranscripts(cut, run, entries).verdict, Verdict::missingOutput);
  // Past the cap nothing is cut: the worked session whole.
  EXPECT_EQ(expectedTranscript(kEntries, LineEnds::lf, 100000).end, Transcript::End::exited);
}

// The first "Press enter to continue" has no wait because the line end left unread after "0"
// answers it. The five waits are therefore the two N prompts, y(0), y'(0) and the last pause.
TEST(ExpectedTranscript, IsTheWorkedSessionWithAWaitAtEachPromptButTheFirstPause) {
  const Transcript expected = marked(kMarked);
  const Transcript made = expectedTranscript(kEntries, LineEnds::lf);
  EXPECT_EQ(made.output, expected.output);
  EXPECT_EQ(made.waits, expected.waits);
  EXPECT_EQ(made.entriesGiven, 5u);
  EXPECT_FALSE(made.endOfInputGiven);
  EXPECT_EQ(made.end, Transcript::End::exited);
  EXPECT_EQ(made.status, 0);
}

TEST(ExpectedTranscript, WindowsBuildEndsEachLineWithCrLf) {
  // The line ends are changed before marking, so each wait offset also counts the added carriage
  // returns that come before it. Marking first would leave the offsets of the LF build.
  const Transcript expected = marked(replacedAll(kMarked, "\n", "\r\n"));
  const Transcript made = expectedTranscript(kEntries, LineEnds::crlf);
  EXPECT_EQ(made.output, expected.output);
  EXPECT_EQ(made.waits, expected.waits);
}

TEST(ExpectedTranscript, EntriesRunningOutAreAnsweredByTheEndOfInput) {
  // Input ends at "y'(0)=": the third wait gets the end of input, and the dialogue
  // ends with a failure status after closing the prompt's line.
  const Transcript made = expectedTranscript({"10", "1"}, LineEnds::lf);
  // The third wait is indexed below, so the test must stop if there are fewer. Two entries against
  // three waits means that the last wait was answered by the end of input.
  ASSERT_EQ(made.waits.size(), 3u);
  EXPECT_EQ(made.entriesGiven, 2u);
  EXPECT_TRUE(made.endOfInputGiven);
  EXPECT_NE(made.status, 0);
  // waits[2] is the output's length at the third wait: what comes before it must end in the
  // prompt, and the first character after it is the line end that closes the prompt's line.
  EXPECT_TRUE(made.output.substr(0, made.waits[2]).ends_with("y'(0)="));
  EXPECT_EQ(made.output.substr(made.waits[2], 1), "\n");
}

TEST(ExpectedTranscript, LongEntryIsOneWait) {
  // y(0) after 70000 spaces: more than one read of the input's buffer takes, yet
  // typed once, so one wait.
  const Transcript made = expectedTranscript({"10", std::string(70000, ' ') + "1", "0", ""}, LineEnds::lf);
  EXPECT_EQ(made.waits.size(), 4u);
  EXPECT_EQ(made.entriesGiven, 4u);
  EXPECT_EQ(made.status, 0);
}

TEST(VerdictName, NamesEveryClassAsReportsSpellIt) {
  // Other tests compare verdicts through verdictName so that a failure is readable. That only
  // works while no two verdicts share a name, which this list of distinct names holds them to.
  const std::vector<std::pair<Verdict, std::string_view>> names = {
      {Verdict::same, "same"},
      {Verdict::lineEnds, "line-ends"},
      {Verdict::spacing, "spacing"},
      {Verdict::letterCase, "letter-case"},
      {Verdict::numberText, "number-text"},
      {Verdict::value, "value"},
      {Verdict::missingOutput, "missing-output"},
      {Verdict::extraOutput, "extra-output"},
      {Verdict::prompt, "prompt"},
      {Verdict::waits, "waits"},
      {Verdict::unreadEntries, "unread-entries"},
      {Verdict::busy, "busy"},
      {Verdict::crash, "crash"},
      {Verdict::outputLimit, "output-limit"},
      {Verdict::exitStatus, "exit-status"},
  };
  for (const auto& [verdict, name] : names) EXPECT_EQ(verdictName(verdict), name);
}

// A run a few characters off the course program's, its class, and words its
// sentence must hold. `line` and `column` (when not 0) are the screen's, entries
// echoed: the worked session's screen has the series on line 18.
struct Case {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  std::string name;
  // A function and not a ready transcript, so that the text is changed inside the running test and
  // a failure in replaced is reported for the case it belongs to.
  std::function<Transcript()> got;
  Verdict verdict;
  std::vector<std::string> words;
  // Both count from 1, which leaves 0 free to mean that the position is not checked.
  std::size_t line = 0, column = 0;
};

// Lets GoogleTest show a failing parameter by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// The terms of the worked session with N=10, y(0)=1 and y'(0)=0: a_3 = -1/6, a_6 = 1/(6*30) =
// 1/180 and a_9 = -1/(180*72) = -1/12960, in six significant digits. Zero coefficients have no
// term. It must match the screen's line exactly, since cases search for it in kMarked.
const std::string kSeries = "1x^0+(-0.166667)x^3+(0.00555556)x^6+(-7.71605e-05)x^9";

// Most rows change kMarked in one place and name the class that change must get. Lines and columns
// are those of the screen with the entries echoed, not offsets in the transcript. In the series
// line "1x^0+(" takes columns 1 to 6, so -0.166667 starts at 7; the text up to "x^6+(" ends at 37,
// so -7.71605e-05 starts at 38.
std::vector<Case> cases() {
  using End = Transcript::End;
  return {
      {"Same", [] { return marked(kMarked); }, Verdict::same, {"same"}},
      {"SevenDigits", [] { return marked(replaced(kMarked, "-0.166667", "-0.1666667")); }, Verdict::numberText,
       {"-0.1666667, 7 significant digits; the course prints 6: -0.166667"}, 18, 7},
      {"PercentF",
       [] {
         // Each number agrees with the course's at its six decimals, for example 0.005556 with
         // 0.00555556, so only the way of writing differs. The first such number is the leading
         // 1.000000, hence column 1.
         return marked(replaced(kMarked, kSeries,
                                "1.000000x^0+(-0.166667)x^3+(0.005556)x^6+(-0.000077)x^9"));
       },
       Verdict::numberText, {"1.000000", "the course prints 1"}, 18, 1},
      {"FixedAgainstExponentForm", [] { return marked(replaced(kMarked, "-7.71605e-05", "-0.000077")); },
       Verdict::numberText, {"-0.000077", "fixed notation", "-7.71605e-05", "exponent form"}, 18, 38},
      {"ThreeDigitExponent", [] { return marked(replaced(kMarked, "-7.71605e-05", "-7.71605e-005")); },
       Verdict::numberText, {"-7.71605e-005, a 3-digit exponent; the course prints 2: -7.71605e-05"}, 18},
      {"PointZero", [] { return marked(replaced(kMarked, "1x^0", "1.0x^0")); }, Verdict::numberText,
       {"1.0", "zero", "the course prints 1"}, 18, 1},
      {"CrLf", [] { return marked(replacedAll(kMarked, "\n", "\r\n")); }, Verdict::lineEnds,
       {"CR LF", "otherwise the same"}, 1, 54},
      {"TrailingSpace", [] { return marked(replaced(kMarked, "values:\n", "values: \n")); }, Verdict::spacing,
       {"a trailing space"}, 11, 34},
      {"TrailingSpaces", [] { return marked(replaced(kMarked, "values:\n", "values:  \n")); }, Verdict::spacing,
       {"you printed 2 trailing spaces at the end of the line"}, 11, 34},
      {"TrailingTabs", [] { return marked(replaced(kMarked, "values:\n", "values:\t\t\n")); }, Verdict::spacing,
       {"you printed 2 trailing tabs at the end of the line"}, 11, 34},
      {"TrailingMixedSpace", [] { return marked(replaced(kMarked, "values:\n", "values: \t\n")); }, Verdict::spacing,
       {"you printed trailing white space \" \\t\" at the end of the line"}, 11, 34},
      {"Tab", [] { return marked(replaced(kMarked, "using the", "using\tthe")); }, Verdict::spacing,
       {"a tab where the course prints a space", "using\\tthe"}, 2, 6},
      {"NonBreakingSpace", [] { return marked(replaced(kMarked, "how many", "how\xC2\xA0many")); }, Verdict::spacing,
       {"non-breaking space (U+00A0) where the course prints a space", "how\\u00a0many"}, 6, 17},
      {"MissingParentheses", [] { return marked(replaced(kMarked, "+(-0.166667)x^3", "+-0.166667x^3")); },
       Verdict::numberText, {"missing parenthesis", "\"+(\""}, 18, 5},
      {"WrongRecurrence",
       // a[k] = -a[k-3]/(k*(k+1)): -1/12, 1/504 and -1/45360.
       [] {
         // The first term is still 1, so the difference starts at column 7. The relative error is
         // (0.166667 - 0.0833333) / 0.166667, about 0.5.
         return marked(replaced(kMarked, kSeries,
                                "1x^0+(-0.0833333)x^3+(0.00198413)x^6+(-2.20459e-05)x^9"));
       },
       Verdict::value, {"the course prints -0.166667 and you printed -0.0833333", "relative error of 0.5"}, 18, 7},
      {"FarTermSixthDigit", [] { return marked(replaced(kMarked, "-7.71605e-05", "-7.71604e-05")); },
       Verdict::value, {"-7.71605e-05", "-7.71604e-05", "relative error of 1.3e-06"}, 18, 38},
      {"SevenDigitsAndLaterWrongValue",
       [] {
         // A wrong value outranks an earlier number that is only written differently. At five
         // decimals 0.00555556 rounds to 0.00556, not 0.00555, so the second number is wrong,
         // while the sentence still has to mention the first.
         return marked(replaced(replaced(kMarked, "-0.166667", "-0.1666667"), "0.00555556", "0.00555"));
       },
       Verdict::value, {"0.00555556", "0.00555", "Numbers are also written otherwise"}, 18},
      {"LetterCase", [] { return marked(replaced(kMarked, "Press enter", "Press Enter")); }, Verdict::letterCase,
       {"\"Enter\" where the course prints \"enter\""}, 16, 7},
      {"MissingLastPause",
       [] { return marked(replaced(kMarked, "\nPress enter to continue|", ""), 4); },
       Verdict::missingOutput, {"your output ends here", "Press enter to continue"}, 18, 54},
      {"MissingRefusal",
       [] { return marked(replaced(kMarked, "Please enter a value larger than 1\n", "")); },
       Verdict::missingOutput, {"the line \"Please enter a value larger than 1\"", "does not print it"}, 8, 1},
      {"MissingEmptyLine", [] { return marked(replaced(kMarked, "N=|\nPlease enter the", "N=|Please enter the")); },
       Verdict::spacing, {"the course prints an empty line here; you printed none"}, 10, 1},
      {"ExtraEmptyLine", [] { return marked(replaced(kMarked, "course.\n\n", "course.\n\n\n")); }, Verdict::spacing,
       {"an empty line that the course does not print"}, 6, 1},
      {"JoinedLines", [] { return marked(replaced(kMarked, "-xy\nusing", "-xyusing")); }, Verdict::spacing,
       {"no line end after \"y''=-xy\""}, 1},
      {"BrokenLine", [] { return marked(replaced(kMarked, "how many terms", "how many\nterms")); }, Verdict::spacing,
       {"a line end before \"terms you need in your solution.\"", "on the same line"}, 6, 22},
      {"ExtraLine", [] { return marked(replaced(kMarked, "course.\n", "course.\nVersion 2\n")); },
       Verdict::extraOutput, {"the line \"Version 2\"", "does not print"}, 5, 1},
      {"ExtraTextAtEnd", [] { return marked(kMarked + "\nGoodbye"); }, Verdict::extraOutput,
       {"\"\\nGoodbye\"", "after the course's output ends"}, 20, 1},
      {"OtherWords", [] { return marked(replaced(kMarked, "course.", "class.")); }, Verdict::prompt,
       {"the course prints \"course.\" and you printed \"class.\""}, 4, 47},
      {"NothingPrintedBeforeFirstWait", [] { return marked("|" + replaced(kMarked, "N=|", "N=")); }, Verdict::prompt,
       {"before printing anything"}, 1, 1},
      {"ReadsBeforeItsPrompt", [] { return marked(replaced(kMarked, "solution.\nN=|", "solution.\n|N=")); },
       Verdict::prompt, {"at the start of line 7, before printing its prompt", "\"N=\" (line 7)"}, 7, 1},
      {"LineEndBeforeWaitingAtTheEnd",
       [] { return marked(replaced(kMarked, "continue|", "continue\n|")); }, Verdict::prompt,
       {"waits here, at \"Press enter to continue\" (line 19)", "printed a line end before waiting"}, 19, 24},
      {"SpacesAroundPromptsEqualsSign", [] { return marked(replaced(kMarked, "N=|", "N = |")); }, Verdict::spacing,
       {"a space where the course prints none, before \"=1\""}, 7, 2},
      {"SpaceAfterPromptBeforeWaiting", [] { return marked(replaced(kMarked, "N=|", "N= |")); }, Verdict::spacing,
       {"waits here, at \"N=\" (line 7), for the entry \"1\"", "printed a space before waiting"}, 7, 3},
      {"WaitsAgainAfterLastEntry", [] { return marked(kMarked + "|", 5, End::waiting); }, Verdict::waits,
       {"for an entry the dialogue does not have", "has ended there"}, 20, 1},
      {"ReadsTwiceAtOnePrompt", [] { return marked(replaced(kMarked, "N=|", "N=||")); }, Verdict::prompt,
       {"another entry right after the entry \"1\""}, 8, 1},
      {"WaitsAtFirstPause",
       [] {
         // The line end in the search text picks the first pause, because the last one is followed
         // by '|'. The extra wait makes six waits for five entries: the first pause uses up the
         // final Enter and the last pause is left with nothing, so the run ends waiting.
         return marked(replaced(kMarked, "Press enter to continue\n", "Press enter to continue|\n"), 5, End::waiting);
       },
       Verdict::waits,
       {"waited for an entry at \"Press enter to continue\" (line 16)", "does not wait",
        "takes the line end left after \"0\", typed at \"y'(0)=\"", "left waiting"},
       16, 24},
      {"NeverReadsLastEnter", [] { return marked(kMarked.substr(0, kMarked.size() - 1), 4); },
       Verdict::unreadEntries, {"1 entry left unread", "Press enter to continue", "Enter (an empty line)"}, 19, 24},
      {"Signalled", [] { return marked(kMarked.substr(0, kMarked.find("N=|") + 3), 1, End::signalled, 11); },
       Verdict::crash, {"signal 11 (SIGSEGV)", "Please enter a value larger than 1"}, 8, 1},
      {"TracebackAndStatus1",
       [] {
         // Adding 3 to the position of "N=|" keeps the mark, so the run is cut just after its
         // first entry was taken. Ending early with a failure status counts as a crash, whereas
         // the full output with a non-zero status, as in ExitStatus3, is only an exit-status
         // difference.
         return marked(kMarked.substr(0, kMarked.find("N=|") + 3) + "Traceback (most recent call last):\n", 1,
                       End::exited, 1);
       },
       Verdict::crash, {"exit status 1", "Traceback"}, 8, 1},
      {"ExitStatus3", [] { return marked(kMarked, 5, End::exited, 3); }, Verdict::exitStatus,
       {"exit status 3", "the course program's is 0"}},
      {"BusyAfterLastEntry", [] { return marked(kMarked.substr(0, kMarked.find("y'(0)=|") + 7), 4, End::busy); },
       Verdict::busy, {"time limit", "Press enter to continue"}, 15, 1},
      {"EndlessRefusals",
       [] {
         std::string text = kMarked.substr(0, kMarked.find("N=|") + 3);
         // None of the repeated prompts has a mark, so the run has a single wait however long it
         // prints. The thousand rounds of 37 characters stand for endless output, and the end
         // state is passed by hand.
         for (int i = 0; i < 1000; ++i) text += "Please enter a value larger than 1\nN=";
         return marked(text, 1, End::outputLimit);
       },
       Verdict::outputLimit, {"waits here, at \"N=\" (line 9), for the entry \"10\"", "output limit"}, 9, 3},
  };
}

// The table's tests run under the name Runs/Compare, so the plain tests below that are also called
// Compare form a suite of their own.
class Compare : public ::testing::TestWithParam<Case> {};

TEST_P(Compare, GivesTheClassOfTheFirstDifferenceAndSaysIt) {
  const Case& c = GetParam();
  // The expected side is the unchanged worked session in every case, so whatever is reported comes
  // from the change made by got().
  const Difference difference = compareTranscripts(marked(kMarked), c.got(), kEntries);
  EXPECT_EQ(verdictName(difference.verdict), verdictName(c.verdict)) << difference.sentence;
  for (const std::string& words : c.words) {
    EXPECT_NE(difference.sentence.find(words), std::string::npos)
        << "missing: " << words << "\nin: " << difference.sentence;
  }
  if (c.line != 0) {
    EXPECT_EQ(difference.line, c.line) << difference.sentence;
  }
  if (c.column != 0) {
    EXPECT_EQ(difference.column, c.column) << difference.sentence;
  }
}

// The last argument names each test after its case, such as PercentF, in place of a running
// number, so a single case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Runs, Compare, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Without the final Enter the course program's last wait is answered by the end
// of input: a program that reads it and one that ends without reading are both the
// course program's equal.
TEST(Compare, EndOfInputNeedNotBeRead) {
  const std::vector<std::string> entries(kEntries.begin(), kEntries.end() - 1);
  const Transcript expected = marked(kMarked, entries.size());
  // Drops only the final '|', so the output is the same and the run has four waits. With the final
  // Enter among the entries this same run is unread-entries, as in NeverReadsLastEnter; here there
  // is no entry left to be unread.
  const std::string withoutLastWait = kMarked.substr(0, kMarked.size() - 1);
  EXPECT_EQ(compareTranscripts(expected, marked(kMarked, entries.size()), entries).verdict, Verdict::same);
  EXPECT_EQ(compareTranscripts(expected, marked(withoutLastWait, entries.size()), entries).verdict, Verdict::same);
}

TEST(Compare, SentenceShowsBothLinesWithInvisiblesNamed) {
  const Difference difference =
      compareTranscripts(marked(kMarked), marked(replaced(kMarked, "using the", "using\tthe")), kEntries);
  EXPECT_EQ(difference.expectedLine, "using the method of undetermined coefficients.");
  // The shown line spells the tab as a backslash and a t, two visible characters, so that it can
  // be told from the space in the expected line.
  EXPECT_EQ(difference.gotLine, "using\\tthe method of undetermined coefficients.");
  EXPECT_NE(difference.sentence.find("Expected \"using the method"), std::string::npos) << difference.sentence;
  EXPECT_NE(difference.sentence.find("got \"using\\tthe method"), std::string::npos) << difference.sentence;
}

TEST(Compare, WindowsProgramsCrLfIsExpectedOfThem) {
  const Transcript windows = marked(replacedAll(kMarked, "\n", "\r\n"));
  EXPECT_EQ(compareTranscripts(windows, windows, kEntries).verdict, Verdict::same);
  // The expected transcript sets which line ends are right: against a CR LF course the LF program
  // is the one that differs, the reverse of the CrLf case in the table.
  const Difference lf = compareTranscripts(windows, marked(kMarked), kEntries);
  EXPECT_EQ(lf.verdict, Verdict::lineEnds);
  EXPECT_NE(lf.sentence.find("you end lines with LF"), std::string::npos) << lf.sentence;
}

TEST(Compare, CrLfWithAnotherDifferenceIsThatDifference) {
  // The number is changed first and the line ends after it. The verdict must be the wrong value,
  // the graver of the two, but the sentence still has to mention the line ends.
  const Difference difference = compareTranscripts(
      marked(kMarked), marked(replacedAll(replaced(kMarked, "-0.166667", "-0.0833333"), "\n", "\r\n")), kEntries);
  EXPECT_EQ(difference.verdict, Verdict::value);
  EXPECT_NE(difference.sentence.find("CR LF"), std::string::npos) << difference.sentence;
}

TEST(Compare, LongLinesAreShownAroundTheDifference) {
  std::string series = "1x^0";
  // Gives 999 terms up to x^2997, a line of more than 11,000 characters. Only its last term is
  // changed below, so a shown line cut to its beginning would miss the difference.
  for (int k = 3; k < 3000; k += 3) series += "+(0.5)x^" + std::to_string(k);
  const std::string expected = "y'(0)=|\n" + series + "\nPress enter to continue|";
  const std::string got = replaced(expected, "(0.5)x^2997", "(0.6)x^2997");
  const Difference difference = compareTranscripts(marked(expected), marked(got), {"0", ""});
  EXPECT_EQ(difference.verdict, Verdict::value);
  EXPECT_LT(difference.gotLine.size(), 200u);
  EXPECT_NE(difference.gotLine.find("(0.6)x^2997"), std::string::npos) << difference.gotLine;
  // The leading dots mark that the front of the line was left out.
  EXPECT_TRUE(difference.gotLine.starts_with("...")) << difference.gotLine;
}

// Output pasted from a screen: the entries are in it as typed.
TEST(CompareOutputs, PastedScreens) {
  const std::string screen = kWorkedSessionScreen;
  EXPECT_EQ(compareOutputs(screen, screen).verdict, Verdict::same);

  // Pasted text often loses its last line end, so this counts as spacing and not as missing
  // output.
  const Difference noFinalNewline = compareOutputs(screen, screen.substr(0, screen.size() - 1));
  EXPECT_EQ(noFinalNewline.verdict, Verdict::spacing);
  EXPECT_NE(noFinalNewline.sentence.find("no final newline"), std::string::npos) << noFinalNewline.sentence;

  const Difference digits = compareOutputs(screen, replaced(screen, "0.00555556", "0.005555556"));
  EXPECT_EQ(digits.verdict, Verdict::numberText);
  EXPECT_NE(digits.sentence.find("7 significant digits; the course prints 6"), std::string::npos) << digits.sentence;
  EXPECT_EQ(digits.line, 18u);

  const Difference crlf = compareOutputs(screen, replacedAll(screen, "\n", "\r\n"));
  EXPECT_EQ(crlf.verdict, Verdict::lineEnds);

  // The line is removed together with the line end before it. The lines around it stay whole, so
  // the difference is one lost line and not two joined ones.
  const Difference lostLine = compareOutputs(screen, replaced(screen, "\nPlease enter the boundary values:", ""));
  EXPECT_EQ(lostLine.verdict, Verdict::missingOutput) << lostLine.sentence;
}

// Printed precision: equal when each, rounded to the coarser text's last digit,
// gives the same value; a zero equals only a zero.
TEST(CompareOutputs, NumbersEqualToThePrintedPrecision) {
  struct Pair {
    std::string_view expected, got;
    Verdict verdict;
  };
  // 0.166667 rounds to 0.17 at two decimals, so 0.17 is the same value written otherwise and 0.16
  // is not. The last digit of 1e+06 stands for millions: 1000001 rounds to 1 million and agrees,
  // 1600000 rounds to 2 million and does not.
  const std::vector<Pair> pairs = {
      {"0.166667", "0.17", Verdict::numberText},          {"0.166667", "0.16", Verdict::value},
      {"1e+06", "1000000", Verdict::numberText},          {"1e+06", "1000001", Verdict::numberText},
      {"1e+06", "1600000", Verdict::value},
      {"Infinity", "inf", Verdict::numberText},           {"-Infinity", "Infinity", Verdict::value},
      {"7.71605e-05", "0", Verdict::value},               {"9.99995e-41", "9.99995E-41", Verdict::numberText},
      {"-0.166667", "-0", Verdict::value},                {"-1.4013e-45", "-0.000000", Verdict::numberText},
      {"-0.166667", "0.000000", Verdict::value},
      {"0.00555556", "0.005555556", Verdict::numberText}, {"0.00555556", "0.005555", Verdict::value},
      {"-0.166667", "0.166667", Verdict::value},           {"NaN", "-nan", Verdict::numberText},
  };
  for (const Pair& pair : pairs) {
    // The same "a=" and line end on both sides leave the number as the only possible difference.
    const Difference difference =
        compareOutputs("a=" + std::string(pair.expected) + "\n", "a=" + std::string(pair.got) + "\n");
    EXPECT_EQ(verdictName(difference.verdict), verdictName(pair.verdict))
        << pair.expected << " against " << pair.got << ": " << difference.sentence;
  }
}

// Where the course program's read fails (the input ended at y(0)=, or a word typed
// for N), a run is held to the dialogue up to that read and then only to ending by
// itself: what it prints after, and its status, are its own.
struct AfterFailedRead {
  const char* name;
  std::vector<std::string> entries;
  // This and got are appended to kBanner, which ends in "N=" without its mark, so both begin with
  // '|' for the first wait.
  const char* course;  // the course program up to its failed read, '|' at each wait
  bool endOfInput;
  const char* got;
  Transcript::End end;
  int status;
  Verdict verdict;
  // An empty string is found at position 0 of any sentence, so the check in the test passes
  // without a special case.
  const char* words;  // in the sentence; "" for none
};

// Its name alone in the tests' names.
void PrintTo(const AfterFailedRead& c, std::ostream* os) { *os << c.name; }

class FailedRead : public testing::TestWithParam<AfterFailedRead> {};

// Stops before the first mark, so each case sets for itself what happens at the first prompt.
const std::string kBanner = kMarked.substr(0, kMarked.find('|'));  // the banner and "N="

TEST_P(FailedRead, IsHeldToTheDialogueUpToTheReadAndThenToEnding) {
  const AfterFailedRead& c = GetParam();
  // The message after the failed read belongs to the course program alone. Got texts with another
  // message or none must still compare as same, as OwnMessageAndStatus and EndsSilently show.
  Transcript expected = marked(kBanner + c.course + "\nseries-solver: the course program's own message\n", c.entries.size());
  // marked does not set this field. It tells an input that ran out, with one wait more than there
  // are entries, from a typed word such as "ten" that could not be read as a number.
  expected.endOfInputGiven = c.endOfInput;
  // The course fails with status 1, yet runs ending with 2 or 0 are expected to be the same, since
  // the status after a failed read is the program's own.
  expected.status = 1;
  const Transcript got = marked(kBanner + c.got, c.entries.size(), c.end, c.status);
  const Difference difference = compareTranscripts(expected, got, c.entries);
  EXPECT_EQ(verdictName(difference.verdict), verdictName(c.verdict)) << difference.sentence;
  EXPECT_NE(difference.sentence.find(c.words), std::string::npos) << difference.sentence;
}

// The first two cases end by themselves and pass. The next four reach the failed read but then
// wait, print without end, keep running or crash, and each keeps its own verdict. The last differs
// before the read, where the usual comparison still holds, so it is a prompt difference although
// it ends with status 1 like the course.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRead,
    testing::Values(
        AfterFailedRead{"OwnMessageAndStatus", {"10"}, "|\nPlease enter the boundary values:\ny(0)=|", true,
                        "|\nPlease enter the boundary values:\ny(0)=|\nNo input.\n", Transcript::End::exited, 2,
                        Verdict::same, ""},
        AfterFailedRead{"EndsSilently", {"ten"}, "|", false, "|", Transcript::End::exited, 0, Verdict::same, ""},
        AfterFailedRead{"WaitsAgain", {"10"}, "|\nPlease enter the boundary values:\ny(0)=|", true,
                        "|\nPlease enter the boundary values:\ny(0)=|\ny(0)=|", Transcript::End::waiting, 0,
                        Verdict::waits, "After the input ended at \"y(0)=\", your program waited for another entry"},
        AfterFailedRead{"LoopsOnAWord", {"ten"}, "|", false, "|N=N=N=N=N=", Transcript::End::outputLimit, 0,
                        Verdict::outputLimit, "After \"ten\", which is not a number, typed at \"N=\""},
        AfterFailedRead{"SpinsAfterTheEnd", {}, "|", true, "|", Transcript::End::busy, 0, Verdict::busy,
                        "After the input ended at \"N=\", your program was still running"},
        AfterFailedRead{"CrashesAfterTheEnd", {}, "|", true, "|Segmentation fault", Transcript::End::signalled, 11,
                        Verdict::crash, "SIGSEGV"},
        AfterFailedRead{"DiffersBeforeTheRead", {"10"}, "|\nPlease enter the boundary values:\ny(0)=|", true,
                        "|\nPlease enter the initial values:\ny(0)=|", Transcript::End::exited, 1, Verdict::prompt,
                        "initial"}),
    [](const testing::TestParamInfo<AfterFailedRead>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace series_solver::check

