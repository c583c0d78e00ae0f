#include "check/compare.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace series_solver::check {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::string_view kNonBreakingSpace = "\xC2\xA0";

// ---------------------------------------------------------------------------
// Characters

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerCase(x) == lowerCase(y); });
}

// Bytes of the white-space character at `at` within a line (space, tab, lone CR,
// vertical tab, form feed, non-breaking space); 0 for any other character.
std::size_t spaceAt(std::string_view s, std::size_t at) {
  const char c = s[at];
  if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') return 1;
  return s.substr(at, 2) == kNonBreakingSpace ? 2 : 0;
}

bool isWhiteSpace(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '\n') {
      ++i;
    } else if (const std::size_t n = spaceAt(s, i); n > 0) {
      i += n;
    } else {
      return false;
    }
  }
  return true;
}

// Bytes of the well-formed UTF-8 sequence at `at`, 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The text with what cannot be seen, or would be ambiguous in quotes, escaped.
std::string escape(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t length = utf8Length(s, i);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (length == 0 || c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (s.substr(i, length) == kNonBreakingSpace) {
      out += "\\u00a0";
      i += length;
      continue;
    } else {
      out += s.substr(i, length);
      i += length;
      continue;
    }
    ++i;
  }
  return out;
}

std::string quoted(std::string_view s) { return "\"" + escape(s) + "\""; }

// A short piece of text for a sentence: at most `limit` bytes, cut at a character.
std::string_view clip(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

std::string quotedClip(std::string_view s, std::size_t limit = 40) {
  const std::string_view piece = clip(s, limit);
  return quoted(piece) + (piece.size() < s.size() ? "..." : "");
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// ---------------------------------------------------------------------------
// Lines

struct Place {
  std::size_t line = 1, column = 1;        // 1-based; the column counts characters
  std::size_t lineStart = 0, lineEnd = 0;  // bytes; lineEnd is at the line's "\n" or the text's end
};

Place locate(std::string_view text, std::size_t at) {
  Place place;
  at = std::min(at, text.size());
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.lineStart = i + 1;
    }
  }
  for (std::size_t i = place.lineStart; i < at; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++place.column;
  }
  const std::size_t end = text.find('\n', at);
  place.lineEnd = end == std::string_view::npos ? text.size() : end;
  return place;
}

bool atLineStart(std::string_view text, std::size_t at) { return at == 0 || text[at - 1] == '\n'; }

std::string_view restOfLine(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

// The line after the one holding `at`; nullopt when there is none.
std::optional<std::string_view> nextLine(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) return std::nullopt;
  return restOfLine(text, end + 1);
}

// Marks where a program waited, between the quoted pieces of text shown in a
// sentence: "N=" [waits] "10\n".
constexpr std::string_view kWaitMark = "\" [waits] \"";

// Up to `before` and `after` bytes of the line around `at`, escaped, with "..." where
// cut and "\n" where the line ends with a line end; each of `waits` within it
// marked, when given.
std::string window(std::string_view text, std::size_t at, std::size_t before, std::size_t after,
                   std::span<const std::size_t> waits = {}) {
  const Place place = locate(text, at);
  std::size_t start = at - std::min(at - place.lineStart, before);
  while (start > place.lineStart && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t end = std::min(place.lineEnd, at + after);
  while (end < place.lineEnd && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  std::string shown = start > place.lineStart ? "..." : "";
  std::size_t from = start;
  for (const std::size_t wait : waits) {
    if (wait < from || wait > end) continue;
    shown += escape(text.substr(from, wait - from));
    shown += kWaitMark;
    from = wait;
  }
  shown += escape(text.substr(from, end - from));
  if (end < place.lineEnd) {
    shown += "...";
  } else if (place.lineEnd < text.size()) {
    shown += "\\n";
  }
  return shown;
}

// ---------------------------------------------------------------------------
// The screen: the output with each typed entry where it was typed, as a terminal
// echoes it, and CR LF taken as one line end.

struct Screen {
  std::string text;
  std::vector<std::size_t> waits;   // where in `text` each wait came (before its entry)
  std::vector<std::size_t> echoes;  // bytes of the entry shown at each wait ("10\n"); 0 when none was typed
  std::vector<std::size_t> crlf;    // positions of the line ends that were CR LF, in order
};

Screen screenOf(std::string_view output, std::span<const std::size_t> waits, std::size_t entriesGiven,
                std::span<const std::string> entries) {
  Screen screen;
  screen.text.reserve(output.size() + 64);
  std::size_t at = 0;
  for (std::size_t wait = 0; wait <= waits.size(); ++wait) {
    const std::size_t end = wait < waits.size() ? std::clamp(waits[wait], at, output.size()) : output.size();
    // The output up to the wait, each CR LF as LF (a CR right before a wait stays:
    // what follows the wait is not known to be its LF).
    while (at < end) {
      const std::size_t cr = std::min(output.find('\r', at), end);
      screen.text.append(output.substr(at, cr - at));
      at = cr;
      if (at == end) break;
      if (at + 1 < end && output[at + 1] == '\n') {
        screen.crlf.push_back(screen.text.size());
      } else {
        screen.text += '\r';
      }
      ++at;
    }
    if (wait == waits.size()) break;
    screen.waits.push_back(screen.text.size());
    std::size_t echoed = 0;
    if (wait < entriesGiven && wait < entries.size()) {
      screen.text += entries[wait];
      screen.text += '\n';
      echoed = entries[wait].size() + 1;
    }
    screen.echoes.push_back(echoed);
  }
  return screen;
}

bool isCrLf(const Screen& screen, std::size_t at) {
  return std::binary_search(screen.crlf.begin(), screen.crlf.end(), at);
}

// ---------------------------------------------------------------------------
// Tokens: numbers, other text, white space within a line, line ends.

enum class Kind { number, text, space, lineEnd, end };

struct Token {
  Kind kind = Kind::end;
  std::size_t begin = 0, end = 0;
};

// Bytes of the number at `at`, 0 when none starts there: [-] digits [. digits]
// [e|E [sign] digits], or [-] inf, infinity or nan in any case, as a word.
std::size_t numberAt(std::string_view s, std::size_t at) {
  std::size_t i = at;
  if (i < s.size() && s[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    std::size_t j = i + 1;
    while (j < s.size() && isDigit(s[j])) ++j;
    if (digits + (j - i - 1) > 0) {
      digits += j - i - 1;
      i = j;
    }
  }
  if (digits > 0) {
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      std::size_t j = i + 1;
      if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
      if (j < s.size() && isDigit(s[j])) {
        while (j < s.size() && isDigit(s[j])) ++j;
        i = j;
      }
    }
    return i - at;
  }
  // A spelled-out infinity or not-a-number starts a word; the series line writes
  // "x^" straight after a coefficient, so an "x" may follow it.
  if (i >= s.size() || (lowerCase(s[i]) != 'i' && lowerCase(s[i]) != 'n')) return 0;
  if (i == at && at > 0 && isLetter(s[at - 1])) return 0;
  for (const std::string_view word : {std::string_view("infinity"), std::string_view("inf"), std::string_view("nan")}) {
    if (!equalIgnoringCase(s.substr(i, word.size()), word)) continue;
    const std::size_t end = i + word.size();
    if (end == s.size() || !isLetter(s[end]) || lowerCase(s[end]) == 'x') return end - at;
  }
  return 0;
}

// The token at `at`, ending no later than `limit` (a wait, which always falls
// between tokens).
Token tokenAt(std::string_view s, std::size_t at, std::size_t limit) {
  Token token{Kind::end, at, at};
  if (at >= s.size()) return token;
  std::size_t end = at;
  if (s[at] == '\n') {
    token.kind = Kind::lineEnd;
    end = at + 1;
  } else if (spaceAt(s, at) > 0) {
    token.kind = Kind::space;
    while (end < s.size() && s[end] != '\n' && spaceAt(s, end) > 0) end += spaceAt(s, end);
  } else if (const std::size_t length = numberAt(s, at); length > 0) {
    token.kind = Kind::number;
    end = at + length;
  } else {
    token.kind = Kind::text;
    end = at + 1;
    while (end < s.size() && s[end] != '\n' && spaceAt(s, end) == 0 && numberAt(s, end) == 0) ++end;
  }
  token.end = limit > at ? std::min(end, limit) : end;
  return token;
}

std::string_view textOf(std::string_view s, const Token& token) {
  return s.substr(token.begin, token.end - token.begin);
}

// ---------------------------------------------------------------------------
// Numbers as written

struct Number {
  std::string_view text;
  double value = 0;
  bool special = false;  // infinity or not-a-number
  bool exponentForm = false;
  char exponentMark = 'e';
  bool exponentSign = false;  // the exponent carries its sign
  std::size_t exponentDigits = 0;
  long quantum = 0;             // the last digit's power of ten
  std::size_t significant = 0;  // digits from the first non-zero one (1 for a zero)
  bool trailingZero = false;    // a zero (or a bare point) ends the digits after the point
};

Number readNumber(std::string_view text) {
  Number number;
  number.text = text;
  const std::string copy(text);  // strtod wants the end of the text marked
  number.value = std::strtod(copy.c_str(), nullptr);
  std::size_t i = text.starts_with('-') ? 1 : 0;
  if (i < text.size() && isLetter(text[i])) {
    number.special = true;
    return number;
  }
  std::size_t fractionDigits = 0;
  bool leading = true;
  bool point = false;
  std::size_t lastDigit = kNone;
  for (; i < text.size() && (isDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    if (point) ++fractionDigits;
    if (text[i] != '0') leading = false;
    if (!leading) ++number.significant;
    lastDigit = i;
  }
  if (number.significant == 0) number.significant = 1;
  number.trailingZero =
      point && (lastDigit == kNone || text[i - 1] == '.' || (fractionDigits > 0 && text[lastDigit] == '0'));
  long exponent = 0;
  if (i < text.size()) {  // the exponent
    number.exponentForm = true;
    number.exponentMark = text[i++];
    number.exponentSign = i < text.size() && (text[i] == '+' || text[i] == '-');
    const bool negative = number.exponentSign && text[i] == '-';
    if (number.exponentSign) ++i;
    number.exponentDigits = text.size() - i;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), exponent);
    if (error != std::errc{}) exponent = 99999;
    if (negative) exponent = -exponent;
  }
  number.quantum = exponent - static_cast<long>(fractionDigits);
  return number;
}

// `value` rounded to a multiple of 10^quantum, by the standard library's own
// correctly rounded conversion to decimal text.
double roundToQuantum(double value, long quantum) {
  if (!std::isfinite(value) || value == 0) return value;
  if (quantum <= 0) {
    if (quantum < -1100) return value;  // finer than a double's last digit
    std::array<char, 1500> text{};      // 309 digits before the point and 1100 after, at most
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size() - 1, value, std::chars_format::fixed,
                                            static_cast<int>(-quantum));
    if (error != std::errc{}) return value;
    *end = '\0';
    return std::strtod(text.data(), nullptr);
  }
  if (quantum > 400) return 0;
  const double unit = std::pow(10.0, static_cast<double>(quantum));
  return std::nearbyint(value / unit) * unit;
}

// Equal to the precision the coarser of the two texts is written with: each
// rounded to that text's last digit gives the same value. A zero written without
// digits after the point ("0", as "%g" writes it) is a computed zero, equal only
// to a zero: an integer division that gives 0 for -1/6 is a wrong value, while
// "0.000000" for 1e-20 is only its fixed notation.
bool equalToPrintedPrecision(const Number& expected, const Number& got) {
  if (std::isnan(expected.value) || std::isnan(got.value)) return std::isnan(expected.value) && std::isnan(got.value);
  if (expected.special || got.special) return expected.value == got.value;
  if ((expected.value == 0) != (got.value == 0)) {
    const Number& zero = expected.value == 0 ? expected : got;
    if (zero.quantum >= 0) return false;
  }
  const long quantum = std::max(expected.quantum, got.quantum);
  return roundToQuantum(expected.value, quantum) == roundToQuantum(got.value, quantum);
}

std::string shortNumber(double value, int precision) {
  std::array<char, 64> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, precision);
  return error == std::errc{} ? std::string(text.data(), end) : std::string("?");
}

std::string describeValues(const Number& expected, const Number& got) {
  std::string words = "the course prints " + std::string(expected.text) + " and you printed " + std::string(got.text);
  if (std::isfinite(expected.value) && std::isfinite(got.value)) {
    const double difference = std::fabs(got.value - expected.value);
    if (expected.value != 0) {
      words += ": a relative error of " + shortNumber(difference / std::fabs(expected.value), 2);
    } else {
      words += ": a difference of " + shortNumber(difference, 2);
    }
  }
  return words;
}

std::string describeNumberText(const Number& expected, const Number& got) {
  const std::string e(expected.text), g(got.text);
  const std::string same = ", the same value";
  if (expected.special || got.special) return "you printed " + g + "; the course prints " + e + same;
  if (expected.exponentForm != got.exponentForm) {
    return "you printed " + g + (got.exponentForm ? " in exponent form" : " in fixed notation") + " (" +
           plural(got.significant, "significant digit", "significant digits") + "); the course prints " + e +
           (expected.exponentForm ? " in exponent form" : " in fixed notation") + same + " to the printed precision";
  }
  if (expected.exponentForm && expected.exponentMark != got.exponentMark) {
    return "you printed " + g + " with the exponent mark " + got.exponentMark + "; the course prints " + e;
  }
  if (expected.exponentForm && expected.exponentSign != got.exponentSign) {
    return "you printed " + g + (got.exponentSign ? " with" : " without") +
           " a sign on the exponent; the course prints " + e;
  }
  if (expected.exponentForm && expected.exponentDigits != got.exponentDigits) {
    return "you printed " + g + ", a " + std::to_string(got.exponentDigits) + "-digit exponent; the course prints " +
           std::to_string(expected.exponentDigits) + ": " + e;
  }
  if (got.trailingZero && !expected.trailingZero && got.significant > expected.significant) {
    const std::string_view digits = got.text.substr(0, got.text.find_first_of("eE"));
    const std::size_t zeros = digits.size() - 1 - digits.find_last_not_of('0');
    const std::string what = zeros == 0   ? "a point with no digit after it"
                             : zeros == 1 ? "a trailing zero after the point"
                                          : std::to_string(zeros) + " trailing zeros after the point";
    return "you printed " + g + ", with " + what + "; the course prints " + e;
  }
  if (expected.significant != got.significant) {
    return "you printed " + g + ", " + plural(got.significant, "significant digit", "significant digits") +
           "; the course prints " + std::to_string(expected.significant) + ": " + e;
  }
  return "you printed " + g + "; the course prints " + e + same + " written otherwise";
}

// ---------------------------------------------------------------------------
// The scan: both screens token by token, with their waits between tokens.

enum class Found { nothing, text, expectedWaits, gotWaits };

struct Event {
  Found found = Found::nothing;
  Verdict verdict = Verdict::same;
  std::string words;         // what differs, for the sentence
  std::size_t e = 0, g = 0;  // where, in the expected and the got screens
  std::size_t wait = 0;      // the wait's index in the got screen's waits, for a wait event
};

struct Scan {
  Event first;                      // the first difference that decides
  std::optional<Event> numberText;  // the first number written otherwise
  std::optional<Event> lineEnds;    // the first line end that is CR LF on one side only
};

std::string nameSpace(std::string_view space) {
  const auto all = [&](std::string_view unit) {
    if (space.empty() || space.size() % unit.size() != 0) return std::size_t{0};
    for (std::size_t i = 0; i < space.size(); i += unit.size()) {
      if (space.substr(i, unit.size()) != unit) return std::size_t{0};
    }
    return space.size() / unit.size();
  };
  if (const std::size_t n = all(" ")) return n == 1 ? "a space" : std::to_string(n) + " spaces";
  if (const std::size_t n = all("\t")) return n == 1 ? "a tab" : std::to_string(n) + " tabs";
  if (const std::size_t n = all("\r"))
    return n == 1 ? "a CR (carriage return)" : std::to_string(n) + " CRs (carriage returns)";
  if (const std::size_t n = all(kNonBreakingSpace)) {
    return n == 1 ? "a non-breaking space (U+00A0)" : std::to_string(n) + " non-breaking spaces (U+00A0)";
  }
  return "the white space " + quoted(space);
}

// White space at a line's end named: "a trailing space", "2 trailing tabs",
// "trailing white space \" \t\"".
std::string trailingName(std::string_view space) {
  const std::string name = nameSpace(space);
  if (name.starts_with("a ")) return "a trailing " + name.substr(2);
  if (name.starts_with("the ")) return "trailing " + name.substr(4);
  const std::size_t count = name.find(' ');  // "2 spaces": the count, then the name
  return name.substr(0, count) + " trailing" + name.substr(count);
}

std::string withoutSpace(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = spaceAt(text, i); n > 0) {
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The numbers of a line (the first `most` of them).
std::vector<std::string_view> numbersOf(std::string_view line, std::size_t most = kNone) {
  std::vector<std::string_view> numbers;
  for (std::size_t at = 0; at < line.size() && numbers.size() < most;) {
    const Token token = tokenAt(line, at, kNone);
    if (token.kind == Kind::number) numbers.push_back(textOf(line, token));
    at = token.end;
  }
  return numbers;
}

// A difference of the lines' text other than in the tokens themselves: a line
// missing, added, broken or joined, text missing or added at a line's end, or other
// words.
Event lineDifference(const Screen& expected, const Screen& got, std::size_t e, std::size_t g) {
  const std::string_view et = expected.text, gt = got.text;
  Event event{Found::text, Verdict::prompt, "", e, g, 0};
  const std::string_view eRest = restOfLine(et, e), gRest = restOfLine(gt, g);
  const std::optional<std::string_view> eNext = nextLine(et, e), gNext = nextLine(gt, g);
  const bool lineStart = atLineStart(et, e);
  // One line end more or less, the text the same.
  if (!eRest.empty() && !gRest.empty() && eNext && gRest.starts_with(eRest) &&
      eNext->starts_with(gRest.substr(eRest.size()))) {
    event.verdict = Verdict::spacing;
    event.words = "you printed no line end after " + quotedClip(eRest) + "; the course starts a new line there";
    return event;
  }
  if (!eRest.empty() && !gRest.empty() && gNext && eRest.starts_with(gRest) &&
      gNext->starts_with(eRest.substr(gRest.size()))) {
    event.verdict = Verdict::spacing;
    event.words = "you printed a line end after " + quotedClip(gRest) + "; the course goes on with " +
                  quotedClip(eRest.substr(gRest.size())) + " on the same line";
    return event;
  }
  if (gRest.empty() && !eRest.empty()) {
    std::string_view moved = eRest;  // what the course prints on this line, without the space before it
    while (!moved.empty() && spaceAt(moved, 0) > 0) moved.remove_prefix(spaceAt(moved, 0));
    if (!moved.empty() && gt.substr(g + 1).starts_with(moved)) {
      event.verdict = Verdict::spacing;
      event.words =
          lineStart ? "you printed an empty line that the course does not print"
                    : "you printed a line end before " + quotedClip(moved) + "; the course prints it on the same line";
    } else {
      event.verdict = Verdict::missingOutput;
      event.words = lineStart
                        ? "the course prints the line " + quotedClip(eRest) + " here; your line is empty"
                        : "the course prints " + quotedClip(eRest) + " at the end of this line; yours ends before it";
    }
    return event;
  }
  if (eRest.empty() && !gRest.empty()) {
    if (lineStart && eNext && gRest == *eNext) {
      event.verdict = Verdict::spacing;
      event.words = "the course prints an empty line here; you printed none";
    } else if (et.substr(e + 1).starts_with(gRest)) {
      event.verdict = Verdict::spacing;
      event.words = "you printed no line end before " + quotedClip(gRest) + "; the course starts a new line there";
    } else {
      event.verdict = Verdict::extraOutput;
      event.words = lineStart ? "you printed the line " + quotedClip(gRest) + ", which the course does not print"
                              : "you printed " + quotedClip(gRest) +
                                    " at the end of the line; the course prints nothing more on it";
    }
    return event;
  }
  // The rest of the line the same but for white space within it: said at the first
  // white space that differs.
  if (withoutSpace(eRest) == withoutSpace(gRest)) {
    std::size_t i = 0;
    while (i < eRest.size() && i < gRest.size() && eRest[i] == gRest[i]) ++i;
    const auto spaceFrom = [](std::string_view text, std::size_t at) {
      std::size_t end = at;
      while (end < text.size() && spaceAt(text, end) > 0) end += spaceAt(text, end);
      return text.substr(at, end - at);
    };
    const std::string_view eSpace = spaceFrom(eRest, i), gSpace = spaceFrom(gRest, i);
    event.verdict = Verdict::spacing;
    event.e = e + i;
    event.g = g + i;
    if (eSpace.empty()) {
      event.words = "you printed " + nameSpace(gSpace) + " where the course prints none, before " +
                    quotedClip(eRest.substr(i), 20);
    } else if (gSpace.empty()) {
      event.words = "you printed no space where the course prints " + nameSpace(eSpace) + ", before " +
                    quotedClip(gRest.substr(i), 20);
    } else {
      event.words = "you printed " + nameSpace(gSpace) + " where the course prints " + nameSpace(eSpace);
    }
    return event;
  }
  if (lineStart && gRest == eNext) {
    event.verdict = Verdict::missingOutput;
    event.words = "the course prints the line " + quotedClip(eRest) + " here; your program does not print it";
    return event;
  }
  if (lineStart && eRest == gNext) {
    event.verdict = Verdict::extraOutput;
    event.words = "you printed the line " + quotedClip(gRest) + ", which the course does not print";
    return event;
  }
  // On a line of numbers (the series), the numbers from here on decide (those
  // before have been compared): the first that differs in value, else the text
  // around them.
  const Place ePlace = locate(et, e);
  const std::string_view eLine = et.substr(ePlace.lineStart, ePlace.lineEnd - ePlace.lineStart);
  if (numbersOf(eLine, 2).size() == 2) {
    const std::vector<std::string_view> eNumbers = numbersOf(eRest), gNumbers = numbersOf(gRest);
    for (std::size_t i = 0; i < std::min(eNumbers.size(), gNumbers.size()); ++i) {
      if (eNumbers[i] == gNumbers[i]) continue;
      const Number eNumber = readNumber(eNumbers[i]), gNumber = readNumber(gNumbers[i]);
      if (!equalToPrintedPrecision(eNumber, gNumber)) {
        event.verdict = Verdict::value;
        event.words = describeValues(eNumber, gNumber);
        return event;
      }
    }
    if (eNumbers.size() != gNumbers.size()) {
      event.verdict = eNumbers.size() > gNumbers.size() ? Verdict::missingOutput : Verdict::extraOutput;
      event.words = "the course prints " + plural(eNumbers.size(), "number", "numbers") +
                    " on this line and you printed " + std::to_string(gNumbers.size()) + ": the course prints " +
                    quotedClip(eRest) + ", you printed " + quotedClip(gRest);
      return event;
    }
    event.verdict = Verdict::numberText;
    event.words = "the course prints " + quotedClip(eRest, 24) + " and you printed " + quotedClip(gRest, 24) +
                  ", the same numbers written otherwise";
    return event;
  }
  event.words = "the course prints " + quotedClip(eRest) + " and you printed " + quotedClip(gRest);
  return event;
}

// The difference at the end of one screen.
Event endDifference(const Screen& expected, const Screen& got, std::size_t e, std::size_t g) {
  Event event{Found::text, Verdict::spacing, "", e, g, 0};
  if (g == got.text.size()) {
    const std::string_view rest = std::string_view(expected.text).substr(e);
    if (rest == "\n") {
      event.words = "your output ends without the line end the course prints last (no final newline)";
    } else if (isWhiteSpace(rest)) {
      event.words = "your output ends without the course's closing white space " + quoted(rest);
    } else {
      event.verdict = Verdict::missingOutput;
      event.words = "your output ends here; the course goes on with " + quotedClip(rest);
    }
  } else {
    const std::string_view rest = std::string_view(got.text).substr(g);
    if (rest == "\n") {
      event.words = "you printed a line end after the end of the course's output, which ends without one";
    } else if (isWhiteSpace(rest)) {
      event.words = "you printed the white space " + quoted(rest) + " after the course's output ends";
    } else {
      event.verdict = Verdict::extraOutput;
      event.words = "you printed " + quotedClip(rest) + " after the course's output ends";
    }
  }
  return event;
}

// Parentheses that only the series' "+(" and ")x^" carry.
bool sameButSeriesParentheses(std::string_view expected, std::string_view got) {
  const auto strip = [](std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const bool open = s[i] == '(' && i > 0 && s[i - 1] == '+';
      const bool close = s[i] == ')' && i + 1 < s.size() && lowerCase(s[i + 1]) == 'x';
      if (!open && !close) out += s[i];
    }
    return out;
  };
  return expected != got && strip(expected) == strip(got) &&
         (expected.find('(') != std::string_view::npos || expected.find(')') != std::string_view::npos ||
          got.find('(') != std::string_view::npos || got.find(')') != std::string_view::npos);
}

enum class Outcome { equal, soft, hard, advance };

struct Compared {
  Outcome outcome = Outcome::equal;
  Event event;
  std::size_t advance = 0;  // for Outcome::advance: bytes both screens agree on
};

Compared compareTokens(const Screen& expected, const Screen& got, const Token& et, const Token& gt, std::size_t eLimit,
                       std::size_t gLimit) {
  const std::string_view eText = textOf(expected.text, et), gText = textOf(got.text, gt);
  const std::size_t e = et.begin, g = gt.begin;
  const auto hard = [&](Verdict verdict, std::string words) {
    return Compared{Outcome::hard, Event{Found::text, verdict, std::move(words), e, g, 0}, 0};
  };
  if (et.kind == Kind::end || gt.kind == Kind::end)
    return Compared{Outcome::hard, endDifference(expected, got, e, g), 0};
  if (et.kind == gt.kind && eText == gText) return Compared{};
  if (et.kind == Kind::number && gt.kind == Kind::number) {
    const Number eNumber = readNumber(eText), gNumber = readNumber(gText);
    if (!equalToPrintedPrecision(eNumber, gNumber)) return hard(Verdict::value, describeValues(eNumber, gNumber));
    return Compared{Outcome::soft,
                    Event{Found::text, Verdict::numberText, describeNumberText(eNumber, gNumber), e, g, 0}, 0};
  }
  if (et.kind == Kind::space && gt.kind == Kind::space) {
    return hard(Verdict::spacing, "you printed " + nameSpace(gText) + " where the course prints " + nameSpace(eText));
  }
  if (et.kind == Kind::text && gt.kind == Kind::text) {
    // A token cut short by a wait on one side only: what both share is the same, and
    // the wait itself is the difference.
    const std::size_t common = std::min(eText.size(), gText.size());
    if (eText.substr(0, common) == gText.substr(0, common) &&
        ((eText.size() < gText.size() && et.end == eLimit) || (gText.size() < eText.size() && gt.end == gLimit))) {
      return Compared{Outcome::advance, Event{}, common};
    }
    if (sameButSeriesParentheses(eText, gText)) {
      const bool missing = std::count(eText.begin(), eText.end(), '(') + std::count(eText.begin(), eText.end(), ')') >
                           std::count(gText.begin(), gText.end(), '(') + std::count(gText.begin(), gText.end(), ')');
      return Compared{Outcome::soft,
                      Event{Found::text, Verdict::numberText,
                            "you printed " + quoted(gText) + " where the course prints " + quoted(eText) +
                                (missing ? ": a missing parenthesis" : ": an extra parenthesis"),
                            e, g, 0},
                      0};
    }
    if (equalIgnoringCase(eText, gText)) {
      return hard(Verdict::letterCase, "you printed " + quoted(gText) + " where the course prints " + quoted(eText));
    }
    return Compared{Outcome::hard, lineDifference(expected, got, e, g), 0};
  }
  if (gt.kind == Kind::space) {
    if (et.kind == Kind::lineEnd) {
      return hard(Verdict::spacing,
                  "you printed " + trailingName(gText) + " at the end of the line; the course prints none");
    }
    return hard(Verdict::spacing, "you printed " + nameSpace(gText) + " where the course prints none, before " +
                                      quotedClip(restOfLine(expected.text, e), 20));
  }
  if (et.kind == Kind::space && gt.kind != Kind::lineEnd) {
    return hard(Verdict::spacing, "you printed no space where the course prints " + nameSpace(eText) + ", before " +
                                      quotedClip(restOfLine(got.text, g), 20));
  }
  return Compared{Outcome::hard, lineDifference(expected, got, e, g), 0};
}

// `entryCount`: entries the dialogue has. The course program's waits for an entry
// the dialogue does not have (answered by the end of input) are skipped when the
// other program never waits again: a program that has read everything need not
// read the end.
Scan scan(const Screen& expected, const Screen& got, std::size_t entryCount) {
  Scan result;
  std::size_t e = 0, g = 0, eWait = 0, gWait = 0;
  for (;;) {
    const bool eWaits = eWait < expected.waits.size() && expected.waits[eWait] == e;
    const bool gWaits = gWait < got.waits.size() && got.waits[gWait] == g;
    if (eWaits && gWaits) {
      ++eWait;
      ++gWait;
      continue;
    }
    if (eWaits && eWait >= entryCount && gWait == got.waits.size()) {
      ++eWait;
      continue;
    }
    if (eWaits || gWaits) {
      result.first = Event{eWaits ? Found::expectedWaits : Found::gotWaits, Verdict::same, "", e, g, gWait};
      return result;
    }
    const std::size_t eLimit = eWait < expected.waits.size() ? expected.waits[eWait] : kNone;
    const std::size_t gLimit = gWait < got.waits.size() ? got.waits[gWait] : kNone;
    const Token et = tokenAt(expected.text, e, eLimit), gt = tokenAt(got.text, g, gLimit);
    if (et.kind == Kind::end && gt.kind == Kind::end) return result;
    Compared compared = compareTokens(expected, got, et, gt, eLimit, gLimit);
    switch (compared.outcome) {
      case Outcome::hard:
        result.first = std::move(compared.event);
        return result;
      case Outcome::advance:
        e += compared.advance;
        g += compared.advance;
        continue;
      case Outcome::soft:
        if (!result.numberText) result.numberText = std::move(compared.event);
        break;
      case Outcome::equal:
        break;
    }
    if (et.kind == Kind::lineEnd && !result.lineEnds && isCrLf(expected, e) != isCrLf(got, g)) {
      result.lineEnds = Event{Found::text,
                              Verdict::lineEnds,
                              isCrLf(got, g) ? "you end lines with CR LF (\\r\\n); the course ends them with LF (\\n)"
                                             : "you end lines with LF (\\n); the course ends them with CR LF (\\r\\n)",
                              e,
                              g,
                              0};
    }
    e = et.end;
    g = gt.end;
  }
}

// ---------------------------------------------------------------------------
// Sentences

// A long line is shown as this window around the difference.
constexpr std::size_t kLineWindow = 60;

Difference describe(const Screen& expected, const Screen& got, const Event& event) {
  Difference difference;
  difference.verdict = event.verdict;
  const Place place = locate(got.text, event.g);
  difference.line = place.line;
  difference.column = place.column;
  difference.expectedLine = window(expected.text, event.e, kLineWindow, kLineWindow);
  difference.gotLine = window(got.text, event.g, kLineWindow, kLineWindow);
  for (std::string* line : {&difference.expectedLine, &difference.gotLine}) {
    if (line->ends_with("\\n")) line->resize(line->size() - 2);
  }
  std::string expectedWindow = window(expected.text, event.e, 24, 32, expected.waits);
  std::string gotWindow = window(got.text, event.g, 24, 32, got.waits);
  if (event.verdict == Verdict::lineEnds) {
    // The screens hold CR LF as one line end; this difference is that CR.
    if (isCrLf(expected, event.e) && expectedWindow.ends_with("\\n")) {
      expectedWindow.insert(expectedWindow.size() - 2, "\\r");
    }
    if (isCrLf(got, event.g) && gotWindow.ends_with("\\n")) gotWindow.insert(gotWindow.size() - 2, "\\r");
  }
  const auto shown = [](const std::string& piece) {
    std::string text = "\"" + piece + "\"";
    // A wait at either end of the window needs no empty quotes beside it.
    if (text.starts_with("\"\" [waits]")) text.erase(0, 3);
    if (text.ends_with("[waits] \"\"")) text.resize(text.size() - 3);
    return text;
  };
  difference.sentence = "Line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ": " +
                        event.words + ". Expected " + shown(expectedWindow) + ", got " + shown(gotWindow) + ".";
  return difference;
}

// Adds what else differs, softly, to a sentence about another difference.
void addSoftNotes(Difference& difference, const Scan& scan) {
  if (scan.numberText && difference.verdict != Verdict::numberText) {
    difference.sentence += " Numbers are also written otherwise (" + scan.numberText->words + ").";
  }
  if (scan.lineEnds && difference.verdict != Verdict::lineEnds) {
    difference.sentence += " Line ends also differ: " + scan.lineEnds->words + ".";
  }
}

// The verdict when nothing but soft differences were found.
Difference softDifference(const Screen& expected, const Screen& got, const Scan& scan) {
  if (scan.numberText) {
    Difference difference = describe(expected, got, *scan.numberText);
    addSoftNotes(difference, scan);
    return difference;
  }
  if (scan.lineEnds) {
    Event event = *scan.lineEnds;
    event.words += "; the output is otherwise the same";
    return describe(expected, got, event);
  }
  return Difference{Verdict::same, "The output is the same as the course program's.", 0, 0, "", ""};
}

std::string signalName(int signal) {
  // Linux's numbers: the check runs programs there.
  static constexpr std::array<std::pair<int, std::string_view>, 18> kNames{{
      {1, "SIGHUP"},
      {2, "SIGINT"},
      {3, "SIGQUIT"},
      {4, "SIGILL"},
      {5, "SIGTRAP"},
      {6, "SIGABRT"},
      {7, "SIGBUS"},
      {8, "SIGFPE"},
      {9, "SIGKILL"},
      {10, "SIGUSR1"},
      {11, "SIGSEGV"},
      {12, "SIGUSR2"},
      {13, "SIGPIPE"},
      {14, "SIGALRM"},
      {15, "SIGTERM"},
      {24, "SIGXCPU"},
      {25, "SIGXFSZ"},
      {31, "SIGSYS"},
  }};
  for (const auto& [number, name] : kNames) {
    if (number == signal) return "signal " + std::to_string(signal) + " (" + std::string(name) + ")";
  }
  return "signal " + std::to_string(signal);
}

// Text a program printed, for a sentence: white space by name, other text quoted.
std::string printed(std::string_view text) {
  if (text == "\n") return "a line end";
  if (!text.empty() && isWhiteSpace(text) && text.find('\n') == std::string_view::npos) return nameSpace(text);
  return quotedClip(text);
}

std::string entryWords(std::string_view entry) {
  return entry.empty() ? "the Enter (an empty line)" : "the entry " + quoted(entry);
}

// The prompt before a wait: the text of its line up to the wait.
std::string promptAt(const Screen& screen, std::size_t at) {
  const Place place = locate(screen.text, at);
  const std::string_view prompt = std::string_view(screen.text).substr(place.lineStart, at - place.lineStart);
  return prompt.empty() ? "the start of line " + std::to_string(place.line)
                        : quotedClip(prompt) + " (line " + std::to_string(place.line) + ")";
}

bool isPromptOfCourse(const Screen& expected, std::size_t e) {
  const Place place = locate(expected.text, e);
  const std::string_view prompt = std::string_view(expected.text).substr(place.lineStart, e - place.lineStart);
  if (prompt.empty()) return false;
  for (const std::size_t wait : expected.waits) {
    const Place other = locate(expected.text, wait);
    if (std::string_view(expected.text).substr(other.lineStart, wait - other.lineStart) == prompt) return true;
  }
  return false;
}

// How a program that did not end by itself with the course program's status ended.
std::optional<std::string> abnormalEnd(const Transcript& expected, const Transcript& got) {
  switch (got.end) {
    case Transcript::End::signalled:
      return "it was ended by " + signalName(got.status);
    case Transcript::End::busy:
      return "it was still running, not waiting for input, at the time limit";
    case Transcript::End::outputLimit:
      return "its output reached the output limit and it was stopped";
    case Transcript::End::waiting:
      return "it was left waiting for an entry the dialogue does not have";
    case Transcript::End::notStarted:
      return "it could not be started";
    case Transcript::End::exited:
      if (got.status != expected.status && got.status != 0) {
        return "it ended with exit status " + std::to_string(got.status) + " (the course program's is " +
               std::to_string(expected.status) + ")";
      }
      return std::nullopt;
  }
  return std::nullopt;
}

Verdict verdictOfEnd(Transcript::End end) {
  switch (end) {
    case Transcript::End::busy:
      return Verdict::busy;
    case Transcript::End::outputLimit:
      return Verdict::outputLimit;
    case Transcript::End::waiting:
      return Verdict::waits;
    default:
      return Verdict::crash;
  }
}

// The program ended (or was stopped) where the screens differ at `event`, after
// its last wait: the ending is what differs.
Difference endedHere(const Screen& expected, const Screen& got, const Transcript& gotRun, Event event,
                     const std::string& how) {
  event.verdict = verdictOfEnd(gotRun.end);
  std::string words;
  if (event.g == got.text.size() && event.e == expected.text.size()) {
    words = "your program printed what the course program prints, but " + how;
  } else if (event.g == got.text.size()) {
    words = "your program's output stops here: " + how + "; the course goes on with " +
            quotedClip(std::string_view(expected.text).substr(event.e));
  } else {
    words = "from here the course prints " + quotedClip(std::string_view(expected.text).substr(event.e)) +
            " and your program printed " + quotedClip(std::string_view(got.text).substr(event.g)) + "; then " + how;
  }
  if (gotRun.end == Transcript::End::waiting && !got.waits.empty()) {
    words += "; it waited at " + promptAt(got, got.waits.back());
  }
  event.words = std::move(words);
  return describe(expected, got, event);
}

}  // namespace

std::string_view verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::same:
      return "same";
    case Verdict::lineEnds:
      return "line-ends";
    case Verdict::spacing:
      return "spacing";
    case Verdict::letterCase:
      return "letter-case";
    case Verdict::numberText:
      return "number-text";
    case Verdict::value:
      return "value";
    case Verdict::missingOutput:
      return "missing-output";
    case Verdict::extraOutput:
      return "extra-output";
    case Verdict::prompt:
      return "prompt";
    case Verdict::waits:
      return "waits";
    case Verdict::unreadEntries:
      return "unread-entries";
    case Verdict::busy:
      return "busy";
    case Verdict::crash:
      return "crash";
    case Verdict::outputLimit:
      return "output-limit";
    case Verdict::exitStatus:
      return "exit-status";
  }
  return "?";
}

Difference compareOutputs(std::string_view expected, std::string_view got) {
  const Screen expectedScreen = screenOf(expected, {}, 0, {});
  const Screen gotScreen = screenOf(got, {}, 0, {});
  const Scan found = scan(expectedScreen, gotScreen, 0);
  if (found.first.found == Found::nothing) return softDifference(expectedScreen, gotScreen, found);
  Difference difference = describe(expectedScreen, gotScreen, found.first);
  addSoftNotes(difference, found);
  return difference;
}

namespace {

// The whole of two runs compared, output, waits and ending.
Difference compareWhole(const Transcript& expected, const Transcript& got,
                        const std::vector<std::string>& entries) {
  if (got.end == Transcript::End::notStarted) {
    return Difference{Verdict::crash, "The program could not be started.", 0, 0, "", ""};
  }
  const Screen e = screenOf(expected.output, expected.waits, expected.entriesGiven, entries);
  const Screen g = screenOf(got.output, got.waits, got.entriesGiven, entries);
  const Scan found = scan(e, g, entries.size());
  // Both stopped at the output limit: the course program's output is longer too,
  // and its first bytes are all there is to compare.
  const bool bothCut = expected.end == Transcript::End::outputLimit && got.end == Transcript::End::outputLimit;
  const std::optional<std::string> abnormal = bothCut ? std::nullopt : abnormalEnd(expected, got);
  const std::size_t lastWait = g.waits.empty() ? 0 : g.waits.back();
  Event event = found.first;
  Difference difference;

  switch (event.found) {
    case Found::nothing:
      event.e = e.text.size();
      event.g = g.text.size();
      if (abnormal && got.end != Transcript::End::exited) {
        difference = endedHere(e, g, got, event, *abnormal);
      } else if (!bothCut && got.status != expected.status) {
        difference.verdict = Verdict::exitStatus;
        difference.sentence = "The output is the same, but your program ended with exit status " +
                              std::to_string(got.status) + "; the course program's is " +
                              std::to_string(expected.status) + ".";
      } else {
        return softDifference(e, g, found);
      }
      break;

    case Found::text:
      if (abnormal && event.g >= lastWait) {
        difference = endedHere(e, g, got, event, *abnormal);
      } else {
        difference = describe(e, g, event);
        if (abnormal) difference.sentence += " Then " + *abnormal + ".";
        if (got.end == Transcript::End::exited && got.entriesGiven < expected.entriesGiven) {
          difference.sentence += " It ended with " +
                                 plural(expected.entriesGiven - got.entriesGiven, "entry", "entries") + " left unread.";
        }
      }
      break;

    case Found::gotWaits: {
      const std::size_t i = event.wait;
      const bool nothingSinceEntry = i == 0 ? event.g == 0 : g.waits[i - 1] + g.echoes[i - 1] == event.g;
      if (i >= entries.size()) {
        event.verdict = Verdict::waits;
        event.words = "your program waited at " + promptAt(g, event.g) +
                      " for an entry the dialogue does not have (it has " + plural(entries.size(), "entry", "entries") +
                      "); the course program " + (event.e == e.text.size() ? "has ended there" : "does not wait there");
      } else if (nothingSinceEntry) {
        event.verdict = Verdict::prompt;
        event.words = i == 0 ? "your program waited for an entry before printing anything; the course prints " +
                                   quotedClip(e.text) + " first"
                             : "your program waited for another entry right after " +
                                   entryWords(i - 1 < entries.size() ? entries[i - 1] : "") +
                                   ", with nothing printed in between; the course prints " +
                                   quotedClip(std::string_view(e.text).substr(event.e)) + " there";
      } else if (isPromptOfCourse(e, event.e)) {
        event.verdict = Verdict::waits;
        event.words =
            "your program waited for an entry at " + promptAt(g, event.g) + ", where the course program does not wait";
        if (i > 0 && i - 1 < entries.size() && i - 1 < e.waits.size() && i < e.waits.size()) {
          // What is left of that line: after an entry of one word, only its line end.
          const std::string_view entry = entries[i - 1];
          bool oneWord = !entry.empty();
          for (std::size_t at = 0; at < entry.size(); ++at) oneWord = oneWord && spaceAt(entry, at) == 0;
          event.words += ": it takes " +
                         (oneWord ? "the line end left after " + quoted(entry)
                                  : "what is left of " + entryWords(entry) + " and its line end") +
                         ", typed at " + promptAt(e, e.waits[i - 1]) + ", and goes on";
        }
        if (got.end == Transcript::End::waiting && !g.waits.empty() && g.waits.back() != event.g) {
          event.words += "; it was then left waiting at " + promptAt(g, g.waits.back()) +
                         " for an entry the dialogue does not have";
        }
      } else {
        event.verdict = Verdict::prompt;
        event.words = std::string("your program waited for an entry ") +
                      (atLineStart(g.text, event.g) ? "at " : "after ") + promptAt(g, event.g) +
                      ", before printing its prompt";
        if (i < e.waits.size()) event.words += "; the course program waits only at " + promptAt(e, e.waits[i]);
      }
      difference = describe(e, g, event);
      break;
    }

    case Found::expectedWaits: {
      const std::size_t i = event.wait;
      const std::size_t expectedIndex =
          static_cast<std::size_t>(std::find(e.waits.begin(), e.waits.end(), event.e) - e.waits.begin());
      const std::string awaited = expectedIndex < entries.size() ? entryWords(entries[expectedIndex]) : "an entry";
      if (i >= g.waits.size()) {  // it never waits again
        if (abnormal) {
          event.verdict = verdictOfEnd(got.end);
          event.words =
              "the course program waits here, at " + promptAt(e, event.e) + ", for " + awaited +
              "; your program did not wait" +
              (event.g == g.text.size() ? std::string()
                                        : " but printed " + printed(std::string_view(g.text).substr(event.g))) +
              ", and " + *abnormal;
          difference = describe(e, g, event);
        } else {
          const std::size_t unread = entries.size() - std::min(entries.size(), got.entriesGiven);
          event.verdict = Verdict::unreadEntries;
          event.words = "your program ended with " + plural(unread, "entry", "entries") +
                        " left unread; the course program waits here at " + promptAt(e, event.e) + " for " + awaited;
          difference = describe(e, g, event);
        }
      } else {
        // White space before the wait is the prompt's spacing; anything more, a line
        // end included, puts the wait somewhere else.
        const std::string_view before = std::string_view(g.text).substr(event.g, g.waits[i] - event.g);
        const bool spaceOnly = isWhiteSpace(before) && before.find('\n') == std::string_view::npos;
        event.verdict = spaceOnly ? Verdict::spacing : Verdict::prompt;
        event.words = "the course program waits here, at " + promptAt(e, event.e) + ", for " + awaited +
                      "; your program printed " + printed(before) + " before waiting";
        difference = describe(e, g, event);
      }
      break;
    }
  }
  addSoftNotes(difference, found);
  return difference;
}

// The run up to its `count`th wait, as if it had ended there by itself.
Transcript upToWait(const Transcript& run, std::size_t count) {
  Transcript cut;
  cut.output = run.output.substr(0, run.waits[count - 1]);
  cut.waits.assign(run.waits.begin(), run.waits.begin() + static_cast<std::ptrdiff_t>(count));
  cut.entriesGiven = std::min(run.entriesGiven, count);
  return cut;
}

// Where the course program's last read failed (the input ended, or the entry typed
// was not a number), what it does next is this program's own choice: a line end,
// a message on standard error, exit status 1. A student's program is held to the
// same dialogue up to that read, and from there only to ending by itself, with
// any output and any status: at a terminal, one that waits on, loops or crashes
// after Ctrl-D or a word typed for a number is a fault a user meets.
Difference compareUpToFailedRead(const Transcript& expected, const Transcript& got,
                                 const std::vector<std::string>& entries) {
  const std::size_t count = expected.waits.size();
  if (got.waits.size() < count) return compareWhole(upToWait(expected, count), got, entries);
  Difference difference = compareWhole(upToWait(expected, count), upToWait(got, count), entries);
  if (difference.verdict != Verdict::same) return difference;

  const std::size_t lastLine = expected.output.rfind('\n', expected.waits.back() - 1);
  const std::string prompt =
      expected.output.substr(lastLine == std::string::npos ? 0 : lastLine + 1, expected.waits.back() - (lastLine + 1));
  const std::size_t typed = std::min(expected.entriesGiven, entries.size());
  const std::string cause = expected.endOfInputGiven || typed == 0
                                ? "After the input ended at \"" + prompt + "\""
                                : "After \"" + entries[typed - 1] + "\", which is not a number, typed at \"" + prompt + "\"";
  const std::string course = ", where the course program ends (with exit status " + std::to_string(expected.status) + ").";
  switch (got.end) {
    case Transcript::End::exited:
      return difference;
    case Transcript::End::signalled:
      difference.verdict = Verdict::crash;
      difference.sentence = cause + ", your program was ended by " + signalName(got.status) + course;
      break;
    case Transcript::End::waiting:
      difference.verdict = Verdict::waits;
      difference.sentence = cause + ", your program waited for another entry" + course;
      break;
    case Transcript::End::busy:
      difference.verdict = Verdict::busy;
      difference.sentence = cause + ", your program was still running at the time limit, not waiting for input" + course;
      break;
    case Transcript::End::outputLimit:
      difference.verdict = Verdict::outputLimit;
      difference.sentence = cause + ", your program wrote on until its output reached the limit" + course;
      break;
    case Transcript::End::notStarted:
      break;
  }
  return difference;
}

}  // namespace

Difference compareTranscripts(const Transcript& expected, const Transcript& got,
                              const std::vector<std::string>& entries) {
  if (expected.status != 0 && !expected.waits.empty() && got.end != Transcript::End::notStarted) {
    return compareUpToFailedRead(expected, got, entries);
  }
  return compareWhole(expected, got, entries);
}

}  // namespace series_solver::check
