// The dialogues a program is checked through: the course's own set, each named in
// words, and a teacher's own read from JSON in the same form as --list prints.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/transcript.h"

namespace series_solver::check {

// The built-in set: the worked example; N = 1 (refused), 2, 3, 4 and a large N;
// zero, negative, fractional, exponent-form, overflowing and subnormal initial
// values; entries the program must refuse; the input ending at each prompt.
const std::vector<Dialogue>& builtInDialogues();

// [{"name": "…", "entries": ["10", "1", "0", ""]}, …], indented, with a final line end.
std::string dialoguesJson(const std::vector<Dialogue>& dialogues);

// Dialogues from text in that form; on a fault, nothing and `error` says what
// and where. An entry is one typed line: it may not hold a line end.
std::optional<std::vector<Dialogue>> parseDialogues(std::string_view json, std::string& error);

}  // namespace series_solver::check
