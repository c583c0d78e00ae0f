// A dialogue's entries and a program's run through them seen from outside, and
// the course program's own run made in-process by the library's dialogue.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace series_solver::check {

// A named dialogue: one string a typed line, without its line end.
struct Dialogue {
  std::string name;
  std::vector<std::string> entries;
};

// A program's run seen from outside: every byte written (standard output and
// standard error as one terminal shows them, typed entries not echoed), the points
// where it waited for input, and how it ended.
struct Transcript {
  std::string output;              // bytes in the order written
  std::vector<std::size_t> waits;  // output.size() at each moment the program waited for input
  std::size_t entriesGiven = 0;    // entries typed to it, each only when it waited
  bool endOfInputGiven = false;    // input was ended because entries ran out while it waited
  enum class End {
    exited,       // ended by itself; `status` is its exit status
    signalled,    // ended by a signal; `status` is the signal's number
    waiting,      // stopped while waiting for an entry the dialogue does not have
    busy,         // stopped at the time limit while not waiting
    outputLimit,  // stopped when its output reached the limit
    notStarted,   // could not be started
  };
  End end = End::exited;
  int status = 0;
};

enum class LineEnds { lf, crlf };  // crlf: the Windows build's transcript (text-mode "\n" is "\r\n")

// The course program's transcript for `entries`, made in-process by the library's
// own runDialogue: each time the dialogue's input asks its source for bytes is one
// wait, answered with the next entry and "\n", or with end of input when none is
// left. Standard error goes into the same output, as a terminal shows both. With
// LineEnds::crlf every "\n" written is "\r\n". Output past `cap` bytes is not
// kept, as a run's is not: the transcript then holds the first `cap` bytes and
// ends at the output limit (exit status 0), and the dialogue is ended there, its
// output failing, so that a dialogue whose series line takes gigabytes (a large
// N and an infinite initial value) takes neither the memory nor the time.
Transcript expectedTranscript(const std::vector<std::string>& entries, LineEnds ends,
                              std::size_t cap = static_cast<std::size_t>(-1));

// What a console window shows of `run`: its output with each entry typed to it
// (the first run.entriesGiven of `entries`) shown where it waited for it,
// followed by its line end, as a terminal echoes it.
std::string screenText(const Transcript& run, const std::vector<std::string>& entries);

}  // namespace series_solver::check
