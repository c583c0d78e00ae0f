#include "check/pasted.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/transcript.h"

namespace series_solver::check {

namespace {

constexpr std::size_t kPastTheText = 65536;

// The bytes of the line end at `at` ("\n" or "\r\n"), 0 when there is none.
std::size_t lineEndAt(std::string_view text, std::size_t at) {
  if (text.substr(at, 1) == "\n") return 1;
  if (text.substr(at, 2) == "\r\n") return 2;
  return 0;
}

// What the course program printed on the line of `wait` before waiting there:
// its prompt ("N=", "Press enter to continue"), empty at a line's start.
std::string_view promptBefore(const std::string& output, std::size_t wait) {
  const std::size_t lineEnd = output.rfind('\n', wait == 0 ? 0 : wait - 1);
  const std::size_t start = lineEnd == std::string::npos || wait == 0 ? 0 : lineEnd + 1;
  return std::string_view(output).substr(start, wait - start);
}

struct Echo {
  std::size_t at = 0;     // where the entry starts in the text
  std::size_t bytes = 0;  // the entry and its line end, as the text has them
};

// Entry `entry` echoed after `prompt`, at or after `from`: the prompt, the entry,
// then a line end, or the text's end for an empty entry.
std::optional<Echo> echoAfterPrompt(std::string_view text, std::size_t from, std::string_view prompt,
                                    std::string_view entry) {
  const std::string needle = std::string(prompt) + std::string(entry);
  for (std::size_t at = text.find(needle, from); at != std::string_view::npos; at = text.find(needle, at + 1)) {
    const std::size_t after = at + needle.size();
    if (const std::size_t end = lineEndAt(text, after); end > 0 || (entry.empty() && after == text.size())) {
      return Echo{at + prompt.size(), entry.size() + end};
    }
  }
  return std::nullopt;
}

// A non-empty entry as a line of its own, at or after `from`: typed where the
// program waited without a prompt, or none.
std::optional<Echo> echoAsLine(std::string_view text, std::size_t from, std::string_view entry) {
  if (entry.empty()) return std::nullopt;
  for (std::size_t at = text.find(entry, from); at != std::string_view::npos; at = text.find(entry, at + 1)) {
    if (at > 0 && text[at - 1] != '\n') continue;
    if (const std::size_t end = lineEndAt(text, at + entry.size()); end > 0) return Echo{at, entry.size() + end};
  }
  return std::nullopt;
}

// Entry `i` as a console shows it, at or after `from`: after its prompt, or else
// as a line of its own. The prompt is looked for where the course program prints
// it: when it prints the same text before, on the way from the last wait (the
// first pause, which waits for nothing, before the second), so many are passed
// over first.
std::optional<Echo> echoOf(std::string_view text, std::size_t from, const Transcript& expected,
                           const std::vector<std::string>& entries, std::size_t i) {
  const std::string_view prompt = promptBefore(expected.output, expected.waits[i]);
  std::size_t at = from;
  if (!prompt.empty()) {
    const std::string_view before = std::string_view(expected.output)
                                        .substr(i == 0 ? 0 : expected.waits[i - 1],
                                                expected.waits[i] - (i == 0 ? 0 : expected.waits[i - 1]) - prompt.size());
    for (std::size_t seen = before.find(prompt); seen != std::string_view::npos;
         seen = before.find(prompt, seen + prompt.size())) {
      at = text.find(prompt, at);
      if (at == std::string_view::npos) break;
      at += prompt.size();
    }
  }
  std::optional<Echo> echo;
  if (at != std::string_view::npos) echo = echoAfterPrompt(text, at, prompt, entries[i]);
  // Fewer of them than the course prints (one worded otherwise): the first one.
  if (!echo) echo = echoAfterPrompt(text, from, prompt, entries[i]);
  return echo ? echo : echoAsLine(text, from, entries[i]);
}

}  // namespace

PastedCheck comparePasted(const std::vector<std::string>& entries, std::string_view text) {
  // The course program's output as far as it can bear on the text: a series line
  // of gigabytes is cut a little past the text's end.
  const Transcript expected = expectedTranscript(entries, LineEnds::lf, text.size() + kPastTheText);
  const std::size_t typed = expected.entriesGiven;
  PastedCheck result;

  // A console's copy: its first entry echoed.
  if (typed == 0 || !echoOf(text, 0, expected, entries, 0)) {
    result.difference = compareOutputs(expected.output, text);
    result.expectedText = expected.output;
    return result;
  }

  // The program's run as the console showed it: the output without the echoes,
  // a wait where each was typed. Ending as the course program's, which text
  // cannot show.
  Transcript got;
  got.output.reserve(text.size());
  std::size_t from = 0, found = 0;
  for (; found < typed; ++found) {
    const std::optional<Echo> echo = echoOf(text, from, expected, entries, found);
    if (!echo) break;
    got.output.append(text.substr(from, echo->at - from));
    got.waits.push_back(got.output.size());
    from = echo->at + echo->bytes;
  }
  got.output.append(text.substr(from));
  // Entries not found in the text are not known to be unread: all count as given.
  got.entriesGiven = typed;
  got.endOfInputGiven = expected.endOfInputGiven;
  got.end = expected.end;
  got.status = expected.status;

  result.difference = compareTranscripts(expected, got, entries);
  result.echoesTakenOut = found;
  result.expectedText = screenText(expected, entries);
  const std::size_t missing = typed - found;
  result.note = "Your text holds what was typed, as a console window shows it (" +
                std::string(promptBefore(expected.output, expected.waits[0])) + entries[0] + "): " +
                (found == 1 ? std::string("that entry was") : std::to_string(found) + " entries were") +
                " taken out and compared where they were typed, the lines counted as in your text" +
                (missing == 0 ? "." : "; " + std::to_string(missing) + " more could not be found.");
  return result;
}

}  // namespace series_solver::check
