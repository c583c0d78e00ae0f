/*
 * Supplies the dialogues a check goes through, either from a fixed table or from JSON text, and
 * turns a set back into JSON. The writer produces the same two keys per object that the parser
 * demands, so a printed set can be edited and read in again. Parsing is all or nothing: the first
 * fault ends it with an empty result and a message that says which dialogue is at fault. The table
 * is built on the first request and shared by reference from then on.
 */
#include "check/dialogues.h"

#include <nlohmann/json.hpp>

namespace series_solver::check {

// The names also serve as keys: --only matches the whole text and takes the first hit, so each
// name has to stay unique, and rewording one breaks commands that use it.
const std::vector<Dialogue>& builtInDialogues() {
  // Typed one a line, as a person types them: the first pause takes the line end
  // left after y'(0), so only the second pause waits, for the last "" (Enter).
  static const std::vector<Dialogue> dialogues{
      {"the worked example: N = 1 refused, then N = 10, y(0) = 1, y'(0) = 0", {"1", "10", "1", "0", ""}},
      {"N = 2: the two initial values alone", {"2", "3", "4", ""}},
      {"N = 3 with y(0) = 0: the series starts at x^1", {"3", "0", "2.5", ""}},
      {"N = 4: the first coefficient of the recurrence", {"4", "1", "1", ""}},
      {"N = 10 with y(0) = 1, y'(0) = 1: both series", {"10", "1", "1", ""}},
      {"a large N = 100000: the terms end where the coefficients underflow", {"100000", "1", "1", ""}},
      {"zero initial values: y(0) = 0, y'(0) = 0", {"10", "0", "0", ""}},
      {"negative initial values: y(0) = -2, y'(0) = -0.5", {"5", "-2", "-0.5", ""}},
      {"fractional initial values: y(0) = 0.1, y'(0) = 0.333", {"12", "0.1", "0.333", ""}},
      {"exponent-form initial values: y(0) = 1e-3, y'(0) = 2.5E+2", {"10", "1e-3", "2.5E+2", ""}},
      {"an overflowing initial value: y(0) = 1e39, beyond single precision", {"8", "1e39", "1", ""}},
      {"a subnormal initial value: y(0) = 1e-40", {"8", "1e-40", "0", ""}},
      {"term counts that must be refused: 1, 0 and -3, then 2", {"1", "0", "-3", "2", "5", "7", ""}},
      {"a term count that is not a number: ten", {"ten"}},
      {"an initial value that is not a number: y(0) = one", {"10", "one"}},
      {"all three entries on one line: 10 1 0", {"10 1 0", ""}},
      {"a space after y'(0): neither pause waits", {"10", "1", "0 "}},
      {"the input ending at N=", {}},
      {"the input ending at y(0)=", {"10"}},
      {"the input ending at y'(0)=", {"10", "1"}},
      {"the input ending at the pause before the series", {"10", "1", "0"}},
  };
  return dialogues;
}

// Uses ordered_json because the plain json type sorts its keys, which would put "entries" before
// "name".
std::string dialoguesJson(const std::vector<Dialogue>& dialogues) {
  auto list = nlohmann::ordered_json::array();
  // Each inner pair starts with a string, which is what makes the library build an object here and
  // not an array of arrays.
  for (const auto& dialogue : dialogues)
    list.push_back({{"name", dialogue.name}, {"entries", dialogue.entries}});
  // With the replace handler, bytes that are not UTF-8 come out as U+FFFD; the default handler
  // would throw. The false keeps other non-ASCII characters as they are.
  return list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<std::vector<Dialogue>> parseDialogues(std::string_view json, std::string& error) {
  // The false turns exceptions off, so bad text gives a discarded value to test for.
  auto document = nlohmann::json::parse(json, nullptr, false);
  if (document.is_discarded()) {
    error = "not JSON";
    // The parser's own position, for the teacher's editor.
    try {
      // Parsed a second time with exceptions on, only to obtain the message that the first call
      // does not give.
      auto reparsed = nlohmann::json::parse(json);
      (void)reparsed;
    } catch (const nlohmann::json::parse_error& fault) {
      error = fault.what();
    }
    return std::nullopt;
  }
  if (!document.is_array()) {
    error = "the dialogues must be a JSON array of {\"name\": …, \"entries\": […]}";
    return std::nullopt;
  }
  std::vector<Dialogue> dialogues;
  for (std::size_t i = 0; i < document.size(); ++i) {
    const auto& item = document[i];
    std::string where = "dialogue " + std::to_string(i + 1);
    // The order matters: item is const, and [] on a const object requires the key to exist, so
    // contains() has to come first.
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("entries") ||
        !item["entries"].is_array()) {
      error = where + ": it must be an object with a string \"name\" and an array \"entries\"";
      return std::nullopt;
    }
    Dialogue dialogue;
    dialogue.name = item["name"].get<std::string>();
    if (dialogue.name.empty()) {
      error = where + ": its name is empty";
      return std::nullopt;
    }
    for (const auto& entry : item["entries"]) {
      // A bare 10 is refused too: as a JSON number, 2.5E+2 would lose the spelling that is to be
      // typed.
      if (!entry.is_string()) {
        error = where + " (" + dialogue.name + "): every entry must be a string, one typed line";
        return std::nullopt;
      }
      auto text = entry.get<std::string>();
      if (text.find_first_of("\r\n") != std::string::npos) {
        error = where + " (" + dialogue.name + "): an entry holds a line end; give each line as an entry of its own";
        return std::nullopt;
      }
      dialogue.entries.push_back(std::move(text));
    }
    // Comes last, so that the message can give the dialogue's name, already known to be a
    // non-empty string.
    for (const auto& field : item.items())
      if (field.key() != "name" && field.key() != "entries") {
        error = where + " (" + dialogue.name + "): unknown key \"" + field.key() + "\"";
        return std::nullopt;
      }
    dialogues.push_back(std::move(dialogue));
  }
  return dialogues;
}

}  // namespace series_solver::check
