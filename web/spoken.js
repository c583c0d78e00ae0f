// The spoken form of what the program writes: the same text with its signs,
// operators and number forms in words, for the page's screen-reader twin of the
// console. Screen readers speak live regions with punctuation off, so
// "(-0.166667)x^3" would be heard as "0.166667 x 3", a positive coefficient where
// a negative one was printed. The words:
//
//   -  before a number, a letter or a bracket       "minus"    (a hyphen between
//                                                               letters stays)
//   +                                                "plus"
//   =                                                "equals"
//   ^                                                "to the power"
//   y' y'' (a letter and primes)                     "y prime", "y double prime"
//   y(0)   (a letter and its argument)               "y of 0"
//   (c)x^k or cx^k (a term of a series)              "c times x to the power k"
//   1.5e-05 (a number's exponent)                    "1.5 times 10 to the power minus 5"
//   Infinity, NaN                                    "infinity", "not a number"
//   ≤ ≥ ≈ − (in the page's own texts)                "less than or equal to",
//                                                    "greater than or equal to",
//                                                    "approximately", "minus"
//
// A number's digits stay digits (a speech synthesizer reads "0.166667" as "zero
// point one six six six six seven"); an exponent is read as its value ("e-05" is
// "minus 5", "e+10" is "10"); the brackets of a series' coefficient are not
// spoken, as the sign they group is. So the worked example's series line
//   1x^0+(-0.166667)x^3+(0.00555556)x^6+(-7.71605e-05)x^9
// is spoken
//   1 times x to the power 0 plus minus 0.166667 times x to the power 3 plus
//   0.00555556 times x to the power 6 plus minus 7.71605 times 10 to the power
//   minus 5 times x to the power 9
// Other text is left as it is. Pure: the page (page.js) and the tests under Node
// (tests/web/spoken_test.mjs) use the same function.

const NUMBER = String.raw`(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?|Infinity|NaN`;
// A sign is a sign where no letter, digit, point or closing bracket comes before it.
const SIGNED = String.raw`(?<![\w.)])[-+]?(?:${NUMBER})`;
const PATTERN = new RegExp([
  String.raw`\((?<bracketed>[-+]?(?:${NUMBER}))\)x\^(?<power>[-+]?\d+)`,  // +(c)x^k
  String.raw`(?<coefficient>${SIGNED})x\^(?<firstPower>[-+]?\d+)`,        // the first term, cx^k
  String.raw`(?<![A-Za-z])(?<name>[A-Za-z])(?<primes>'*)\((?<argument>[^()]*)\)`,  // y'(0)
  String.raw`(?<![A-Za-z])(?<primed>[A-Za-z])(?<marks>'+)(?![A-Za-z])`,  // y''
  String.raw`(?<number>${SIGNED})`,
  // A hyphen between letters (series-solver) is not an operator.
  String.raw`(?<operator>[+=^≤≥≈−]|(?<![A-Za-z])-|-(?![A-Za-z]))`,
].join("|"), "g");
const OPERATORS = {"-": "minus", "−": "minus", "+": "plus", "=": "equals", "^": "to the power",
  "≤": "less than or equal to", "≥": "greater than or equal to", "≈": "approximately"};

function primes(count) {
  return count === 0 ? "" : count === 1 ? " prime" : count === 2 ? " double prime" : " prime".repeat(count);
}

// "-7.71605e-05" -> "minus 7.71605 times 10 to the power minus 5".
function number(text) {
  const sign = text[0] === "-" ? "minus " : text[0] === "+" ? "plus " : "";
  const body = sign === "" ? text : text.slice(1);
  if (body === "Infinity") return sign + "infinity";
  if (body === "NaN") return sign + "not a number";
  const [mantissa, exponent] = body.split(/[eE]/);
  if (exponent === undefined) return sign + mantissa;
  return `${sign}${mantissa} times 10 to the power ${integer(exponent)}`;
}

// "-05" -> "minus 5", "+10" -> "10".
function integer(text) {
  const value = text.replace(/^[-+]?0*(?=\d)/, "");
  return text[0] === "-" ? `minus ${value}` : value;
}

// Words put in for symbols are kept apart from their neighbours by one space,
// and from punctuation after them by none; line ends stay.
function join(parts) {
  return parts.join("").replace(/ {2,}/g, " ").replace(/ ([,.;:!?])(?=\s|$)/g, "$1")
    .replace(/ *\n */g, "\n").replace(/^ | $/g, "");
}

export function speak(text) {
  const parts = [];
  let at = 0;
  for (const match of text.matchAll(PATTERN)) {
    parts.push(text.slice(at, match.index), " ");
    at = match.index + match[0].length;
    const g = match.groups;
    if (g.bracketed !== undefined) {
      parts.push(`${number(g.bracketed)} times x to the power ${integer(g.power)}`);
    } else if (g.coefficient !== undefined) {
      parts.push(`${number(g.coefficient)} times x to the power ${integer(g.firstPower)}`);
    } else if (g.name !== undefined) {
      parts.push(`${g.name}${primes(g.primes.length)} of ${speak(g.argument)}`);
    } else if (g.primed !== undefined) {
      parts.push(g.primed + primes(g.marks.length));
    } else if (g.number !== undefined) {
      parts.push(number(g.number));
    } else {
      parts.push(OPERATORS[g.operator]);
    }
    parts.push(" ");
  }
  parts.push(text.slice(at));
  return join(parts);
}

