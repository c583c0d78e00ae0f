// The page's check of a program's output, pasted or read from a file, with the
// check's own comparison (check/pasted.h): exports of the page's module, called
// in an instance of its own, never the one that runs the program, so that the
// comparison's code, much of it the program's own (its dialogue, its number
// forms), is in the page once. Only the WebAssembly build links this file.
//
// The page asks for room for a request, writes the request there, calls
// series_solver_check, and reads the answer it returns. Request and answer are
// fields in a row, each its length in bytes in decimal, a colon, then its bytes,
// so that any bytes may stand in them.
//   Request: the number of entries, each entry, the text.
//   Answer: the class's name, the line, the column, the sentence, the number of
//   entries taken out, the note, the course program's text the text was held to
//   (the page draws both texts itself); or nothing, for a request it cannot read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/pasted.h"

namespace {

// Made on first use and never destroyed: no static constructor or destructor,
// which the program's instance would run too, and at every rewind of its start.
std::string& requestText() {
  static auto* const text = new std::string();
  return *text;
}
std::string& answerText() {
  static auto* const text = new std::string();
  return *text;
}

// The field at `at`, which is then moved past it.
std::optional<std::string_view> field(std::string_view text, std::size_t& at) {
  std::size_t length = 0, digits = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 10; ++at, ++digits) {
    length = length * 10 + static_cast<std::size_t>(text[at] - '0');
  }
  if (digits == 0 || at >= text.size() || text[at] != ':' || text.size() - at - 1 < length) return std::nullopt;
  const std::string_view value = text.substr(at + 1, length);
  at += 1 + length;
  return value;
}

void put(std::string_view value) {
  std::string& answer = answerText();
  answer += std::to_string(value.size());
  answer += ':';
  answer += value;
}

// The answer to the request `text`; none when it cannot be read.
void respond(std::string_view text) {
  using namespace series_solver::check;
  answerText().clear();
  std::size_t at = 0;
  const std::optional<std::string_view> count = field(text, at);
  if (!count || count->empty() || count->size() > 4) return;
  std::size_t n = 0;
  for (const char c : *count) {
    if (c < '0' || c > '9') return;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  std::vector<std::string> entries;
  while (entries.size() < n) {
    const std::optional<std::string_view> entry = field(text, at);
    if (!entry) return;
    entries.emplace_back(*entry);
  }
  const std::optional<std::string_view> pasted = field(text, at);
  if (!pasted || at != text.size()) return;

  const PastedCheck check = comparePasted(entries, *pasted);
  put(verdictName(check.difference.verdict));
  put(std::to_string(check.difference.line));
  put(std::to_string(check.difference.column));
  put(check.difference.sentence);
  put(std::to_string(check.echoesTakenOut));
  put(check.note);
  put(check.expectedText);
}

}  // namespace

extern "C" {

// Room for a request of `size` bytes, which the page then writes.
__attribute__((export_name("series_solver_check_request"))) char* seriesSolverCheckRequest(std::size_t size) {
  answerText() = std::string();
  requestText().assign(size, '\0');
  return requestText().data();
}

// The answer to the request written there; its size is series_solver_check_answer_size.
__attribute__((export_name("series_solver_check"))) const char* seriesSolverCheck() {
  respond(requestText());
  requestText() = std::string();
  return answerText().data();
}

__attribute__((export_name("series_solver_check_answer_size"))) std::size_t seriesSolverCheckAnswerSize() {
  return answerText().size();
}

}  // extern "C"
