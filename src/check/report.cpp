/*
 * Turns the results of a finished check into text: a summary sentence, commands that run a
 * dialogue again, and six renderings of the same CheckReport. Nothing is run or compared here; a
 * dialogue's verdict alone decides whether it passes, and sameCount is the one tally behind
 * allSame, the summary and the scores. What differs is spelled out by details, which the terminal,
 * JUnit, Gradescope and PrairieLearn forms share, while JSON and TAP lay it out in fields. The
 * functions keep no state between calls. Program output may hold any bytes, so it goes through
 * dump or validUtf8 on its way into a form.
 */
#include "check/report.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

namespace series_solver::check {
namespace {

using Json = nlohmann::ordered_json;

// `words` joined by `separator`.
std::string joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string text;
  for (const auto& word : words) {
    // The test is on the text so far, not on the position, so a word gets no separator while
    // everything before it was empty. Words from shQuote or JSON quoting are never empty, so lists
    // of those are separated throughout.
    if (!text.empty()) text.append(separator);
    text.append(word);
  }
  return text;
}

// An indent of -1 puts the whole value on one line, which tapReport needs for the values in its
// YAML block.
std::string dump(const Json& json, int indent = 2) {
  // A program's bytes need not be UTF-8; what is not is shown as U+FFFD.
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Text for a format that takes UTF-8 only: bytes that are not valid UTF-8 shown as
// U+FFFD (through the JSON library, which checks them).
std::string validUtf8(const std::string& text) {
  std::string quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  return Json::parse(quoted).get<std::string>();
}

// Leaves a word bare when it holds only characters the shell takes literally, and otherwise wraps
// it in single quotes; the empty word needs them too, or it would vanish from the command. A
// single quote cannot stand inside single quotes, so each one closes the quoting, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shQuote(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                              "+-./_=:,@%") == std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string className(const DialogueResult& result) { return std::string(verdictName(result.difference.verdict)); }

// JSON quoting makes an empty entry visible as "" and keeps a comma inside an entry apart from the
// commas between entries.
std::string entriesList(const std::vector<std::string>& entries) {
  if (entries.empty()) return "none (input ends at once)";
  std::vector<std::string> quoted;
  for (const auto& entry : entries) quoted.push_back(Json(entry).dump());
  return joined(quoted, ", ");
}

// Everything said about one dialogue that is not the same: the sentence, the two
// lines, the entries and the commands.
std::string details(const CheckReport& report, const DialogueResult& result) {
  const auto& difference = result.difference;
  std::string text = validUtf8(difference.sentence) + "\n";
  // Lines count from 1; at 0 there is no line to show, and the pair is left out. jsonReport and
  // tapReport make the same test.
  if (difference.line > 0) {
    text += "  expected | " + validUtf8(difference.expectedLine) + "\n";
    text += "  got      | " + validUtf8(difference.gotLine) + "\n";
  }
  text += "entries: " + validUtf8(entriesList(result.dialogue.entries)) + "\n";
  text += "again:   " + validUtf8(checkCommand(report, result)) + "\n";
  text += "sh:      " + validUtf8(shCommand(report.program, result.dialogue.entries)) + "\n";
  text += "cmd.exe: " + validUtf8(cmdCommand(report.program, result.dialogue.entries)) + "\n";
  return text;
}

// Serves attribute values and element text alike, so it escapes quotes as well as markup. The text
// is made valid UTF-8 first, since the document declares that encoding.
std::string xmlEscape(const std::string& text) {
  std::string escaped;
  for (char byte : validUtf8(text)) {
    // Where char is signed, the bytes of a multi-byte character are negative and would pass the
    // test for control characters below; as unsigned they are 0x80 or more and are copied
    // unchanged.
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      // Written as references because an XML parser turns a raw line end or tab in an attribute
      // into a space, which would run the lines of a message together.
      case '\n': escaped += "&#10;"; break;
      case '\t': escaped += "&#9;"; break;
      default:
        // XML 1.0 has no other control characters at all, not even escaped.
        if (c < 0x20) {
          static const char hex[] = "0123456789abcdef";
          // The two hex digits are the high and low halves of the byte: a carriage return, 0x0d,
          // comes out as the four characters \x0d.
          escaped += "\\x";
          escaped += hex[c >> 4];
          escaped += hex[c & 15];
        } else {
          escaped += byte;
        }
    }
  }
  return escaped;
}

std::size_t sameCount(const CheckReport& report) {
  return static_cast<std::size_t>(std::count_if(report.results.begin(), report.results.end(), [](const auto& result) {
    return result.difference.verdict == Verdict::same;
  }));
}

std::string programText(const CheckReport& report) {
  std::vector<std::string> words;
  for (const auto& word : report.program) words.push_back(shQuote(word));
  return joined(words, " ");
}

std::string summaryLine(const CheckReport& report) {
  std::size_t same = sameCount(report);
  std::size_t total = report.results.size();
  std::string line = std::to_string(same) + " of " + std::to_string(total) + " dialogues the same as the course program";
  // With no results both counts are 0, so this also ends the line for an empty report, in step
  // with allSame, which is then true.
  if (same == total) return line + ".";
  // The map sorts by class name, so the counts come in the same order whatever the order of the
  // dialogues.
  std::map<std::string, int> classes;
  for (const auto& result : report.results)
    if (result.difference.verdict != Verdict::same) ++classes[className(result)];
  std::vector<std::string> counts;
  for (const auto& [name, count] : classes) counts.push_back(name + " " + std::to_string(count));
  return line + "; the others: " + joined(counts, ", ") + ".";
}

}  // namespace

bool allSame(const CheckReport& report) { return sameCount(report) == report.results.size(); }

// The dialogue is named rather than its entries spelled out, and "--" keeps the program's own
// arguments from being read as options of the check.
std::string checkCommand(const CheckReport& report, const DialogueResult& result) {
  std::string command = "series-solver-check --only " + shQuote(result.dialogue.name) + " --";
  for (const auto& word : report.program) command += " " + shQuote(word);
  return command;
}

std::string shCommand(const std::vector<std::string>& program, const std::vector<std::string>& entries) {
  std::string command;
  // Without arguments printf would still print one empty line, which the program would read as an
  // entry; /dev/null gives it the end of input at once.
  if (entries.empty()) {
    std::vector<std::string> words;
    for (const auto& word : program) words.push_back(shQuote(word));
    return joined(words, " ") + " < /dev/null";
  }
  // printf repeats its format for each argument, so every entry gets its own line end. Entries
  // "10" and "" for ./a give: printf '%s\n' 10 '' | ./a
  command = "printf '%s\\n'";
  for (const auto& entry : entries) command += " " + (entry.empty() ? std::string("''") : shQuote(entry));
  command += " |";
  for (const auto& word : program) command += " " + shQuote(word);
  return command;
}

std::string cmdCommand(const std::vector<std::string>& program, const std::vector<std::string>& entries) {
  // The program as Windows names it: without Wine in front, with its .exe.
  std::vector<std::string> words = program;
  // Only the start of the file name is compared, so a path such as /usr/bin/wine64 is dropped as
  // well.
  if (!words.empty() && std::filesystem::path(words[0]).filename().string().rfind("wine", 0) == 0)
    words.erase(words.begin());
  std::vector<std::string> shownWords;
  for (const auto& word : words) {
    std::string shown = word;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    // Runs after the slashes are turned, so ./a.exe has become .\a.exe by now and ends up as
    // a.exe.
    if (shown.rfind(".\\", 0) == 0) shown.erase(0, 2);
    if (shown.find_first_of(" &|<>^()") != std::string::npos) shown = "\"" + shown + "\"";
    shownWords.push_back(shown);
  }
  std::string name = joined(shownWords, " ");
  if (entries.empty()) return name + " < NUL";
  // echo. prints what follows it as it stands, an empty line for nothing; & ends
  // each echo with no space before it, which echo would print. cmd's own
  // characters are escaped with ^.
  std::string command = "(";
  // Entries "10" and "" for a.exe give: (echo.10& echo.) | a.exe. The parentheses send the output
  // of all the echoes into the one pipe.
  bool first = true;
  for (const auto& entry : entries) {
    std::string escaped;
    for (char c : entry) {
      if (std::string_view("&|<>^()").find(c) != std::string_view::npos) escaped += '^';
      escaped += c;
    }
    command += (first ? "echo." : "& echo.") + escaped;
    first = false;
  }
  return command + ") | " + name;
}

std::string textReport(const CheckReport& report, bool colour) {
  // Wraps text in the terminal's colour sequence for `code` and a reset, or returns it unchanged
  // when colour is off, so that the callers need not ask.
  auto paint = [&](const char* code, const std::string& text) {
    return colour ? std::string("\x1b[") + code + "m" + text + "\x1b[0m" : text;
  };
  std::string text = "Checking " + programText(report) + (report.sandboxed ? " (in a sandbox)" : "") + "\n";
  if (report.lineEnds == LineEnds::crlf) text += "Expected with CR LF line ends: " + report.lineEndsReason + ".\n";
  text += "\n";
  for (const auto& result : report.results) {
    bool same = result.difference.verdict == Verdict::same;
    std::string name = className(result);
    text += (same ? paint("32", "  same") : paint("1;31", "  " + name)) + "  " + validUtf8(result.dialogue.name) + "\n";
    if (same) continue;
    std::string more = details(report, result);
    std::size_t at = 0;
    while (at < more.size()) {
      // Relies on details ending its text with a line end: otherwise find would return npos, end +
      // 1 would wrap round to 0, and the loop would start over without end.
      std::size_t end = more.find('\n', at);
      text += "      " + more.substr(at, end - at) + "\n";
      at = end + 1;
    }
    text += "\n";
  }
  text += "\n" + (allSame(report) ? paint("32", summaryLine(report)) : paint("1", summaryLine(report))) + "\n";
  return text;
}

std::string jsonReport(const CheckReport& report) {
  Json json;
  json["program"] = report.program;
  json["lineEnds"] = report.lineEnds == LineEnds::crlf ? "crlf" : "lf";
  json["sandboxed"] = report.sandboxed;
  json["dialogues"] = Json::array();
  // Counts the passing dialogues too, unlike summaryLine, so these counts add up to the number of
  // dialogues.
  std::map<std::string, int> classes;
  for (const auto& result : report.results) {
    const auto& difference = result.difference;
    Json item;
    item["name"] = result.dialogue.name;
    item["entries"] = result.dialogue.entries;
    item["class"] = className(result);
    item["message"] = difference.sentence;
    if (difference.line > 0) {
      item["line"] = difference.line;
      item["column"] = difference.column;
      item["expected"] = difference.expectedLine;
      item["got"] = difference.gotLine;
    }
    if (difference.verdict != Verdict::same) {
      // The JSON library makes an object of a braced list when each element is a pair that starts
      // with a string; an element of another shape would turn the whole into an array.
      item["reproduce"] = {{"check", checkCommand(report, result)},
                           {"sh", shCommand(report.program, result.dialogue.entries)},
                           {"cmd", cmdCommand(report.program, result.dialogue.entries)}};
    }
    json["dialogues"].push_back(item);
    ++classes[className(result)];
  }
  json["summary"] = {{"dialogues", report.results.size()},
                     {"same", sameCount(report)},
                     {"different", report.results.size() - sameCount(report)},
                     {"classes", classes}};
  return dump(json) + "\n";
}

std::string junitReport(const CheckReport& report) {
  // Cannot go below zero, as sameCount counts among these same results.
  std::size_t failures = report.results.size() - sameCount(report);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"series-solver-check\" tests=\"" + std::to_string(report.results.size()) +
         "\" failures=\"" + std::to_string(failures) + "\">\n";
  xml += "  <testsuite name=\"" + xmlEscape(programText(report)) + "\" tests=\"" +
         std::to_string(report.results.size()) + "\" failures=\"" + std::to_string(failures) +
         "\" errors=\"0\" skipped=\"0\">\n";
  for (const auto& result : report.results) {
    xml += "    <testcase classname=\"series-solver-check\" name=\"" + xmlEscape(result.dialogue.name) + "\"";
    if (result.difference.verdict == Verdict::same) {
      xml += "/>\n";
      continue;
    }
    // The message attribute carries class and sentence for a list of failures; the element's text
    // carries the full details.
    xml += ">\n      <failure type=\"" + className(result) + "\" message=\"" +
           xmlEscape(className(result) + ": " + result.difference.sentence) + "\">" +
           xmlEscape(details(report, result)) + "</failure>\n    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

std::string tapReport(const CheckReport& report) {
  // The plan, 1..N, comes first, so a reader can tell when the output was cut short; the test
  // lines below are numbered from 1 to match it.
  std::string tap = "TAP version 13\n1.." + std::to_string(report.results.size()) + "\n";
  std::size_t number = 0;
  for (const auto& result : report.results) {
    ++number;
    // A description may not hold '#' (a directive would follow) or a line end.
    std::string name = validUtf8(result.dialogue.name);
    std::replace(name.begin(), name.end(), '#', ' ');
    std::replace(name.begin(), name.end(), '\n', ' ');
    bool same = result.difference.verdict == Verdict::same;
    tap += (same ? "ok " : "not ok ") + std::to_string(number) + " - " + name + "\n";
    if (same) continue;
    // The YAML block: JSON's quoted strings are YAML's double-quoted scalars.
    auto quoted = [](const std::string& text) { return dump(Json(text), -1); };
    tap += "  ---\n";
    tap += "  class: " + quoted(className(result)) + "\n";
    tap += "  message: " + quoted(result.difference.sentence) + "\n";
    if (result.difference.line > 0) {
      tap += "  line: " + std::to_string(result.difference.line) + "\n";
      tap += "  column: " + std::to_string(result.difference.column) + "\n";
      tap += "  expected: " + quoted(result.difference.expectedLine) + "\n";
      tap += "  got: " + quoted(result.difference.gotLine) + "\n";
    }
    // A JSON array on one line is also a YAML flow sequence, so the entries stay a list for the
    // reader of the block.
    tap += "  entries: " + dump(Json(result.dialogue.entries), -1) + "\n";
    tap += "  reproduce: " + quoted(checkCommand(report, result)) + "\n";
    tap += "  ...\n";
  }
  return tap;
}

std::string gradescopeReport(const CheckReport& report) {
  Json json;
  // The score is in points, one for each dialogue that is the same, and so equals the sum of the
  // tests' scores below: 3 of 4 gives 3.
  json["score"] = sameCount(report);
  json["output"] = summaryLine(report);
  json["tests"] = Json::array();
  std::size_t number = 0;
  for (const auto& result : report.results) {
    bool same = result.difference.verdict == Verdict::same;
    Json test;
    test["name"] = result.dialogue.name;
    test["number"] = std::to_string(++number);
    test["score"] = same ? 1 : 0;
    test["max_score"] = 1;
    test["status"] = same ? "passed" : "failed";
    test["output"] = same ? std::string("The same as the course program.")
                          : className(result) + ": " + details(report, result);
    // The braces make this a list of one tag, not a bare string.
    test["tags"] = {className(result)};
    json["tests"].push_back(test);
  }
  return dump(json) + "\n";
}

std::string prairieLearnReport(const CheckReport& report) {
  Json json;
  json["gradable"] = true;
  // Here the score is a share from 0 to 1: 3 of 4 gives 0.75. The casts are needed because
  // whole-number division would give 0 for anything short of a full pass, and an empty report is
  // set to 1.0 to avoid dividing by zero, which agrees with allSame.
  json["score"] = report.results.empty() ? 1.0
                                         : static_cast<double>(sameCount(report)) /
                                               static_cast<double>(report.results.size());
  json["message"] = summaryLine(report);
  json["tests"] = Json::array();
  for (const auto& result : report.results) {
    bool same = result.difference.verdict == Verdict::same;
    Json test;
    test["name"] = result.dialogue.name;
    test["points"] = same ? 1 : 0;
    test["max_points"] = 1;
    test["message"] = same ? std::string("same") : className(result) + ": " + result.difference.sentence;
    if (!same) test["output"] = details(report, result);
    json["tests"].push_back(test);
  }
  return dump(json) + "\n";
}

}  // namespace series_solver::check
