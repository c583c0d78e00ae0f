// Stryker's configuration for the mutation check of the page's modules that need
// no browser (tools/page_mutation.sh runs it, one module at a time): each mutant
// of the module named by PAGE_MUTATION_MODULE (web/NAME.js), or of the part of it
// that PAGE_MUTATION_MUTATE names (web/NAME.js:FIRST-LAST), is run against the
// tests that load that module (or those of PAGE_MUTATION_PART, web/NAME.js:FUNCTION), by the command runner, in a copy of web/ and
// tests/ that Stryker makes. PAGE_MUTATION_PROGRAM is the native program, for the
// page texts' test; PAGE_MUTATION_NODE the Node.js that runs the tests.
const node = process.env.PAGE_MUTATION_NODE ?? "node";
const program = process.env.PAGE_MUTATION_PROGRAM ?? "build/series-solver";
const nodeTest = (...names) => `${node} --test ${names.map((n) => `tests/web/${n}_test.mjs`).join(" ")}`;
// The page texts' test, its checks of the method's MathML, or of the summaries.
const texts = (...checks) => `/usr/bin/python3 tests/web/page_texts_test.py ${node} ${program} ` +
  checks.map((c) => `PageTexts.test_${c}`).join(" ");
const METHOD = ["derivation_reads_as_sympys_equations", "recurrence_applied_reads_as_the_fractions",
  "fundamental_series_with_brackets_and_lines", "values_read_as_the_runs_fractions"];

// The tests of each module: its own Node test file and every other that loads it.
export const TESTS = {
  "web/method.js": `${nodeTest("method")} && ${texts(...METHOD)}`,
  "web/exact_coefficients.js": `${nodeTest("exact_coefficients", "method")} && ` +
    `${texts("table_summary_states_the_rows_facts", ...METHOD)}`,
  "web/coefficient_table.js": texts("table_summary_states_the_rows_facts"),
  "web/plot_math.js": `${nodeTest("plot_math", "plot_readout")} && ${texts("plot_summary_states_each_departure_inside_the_interval")}`,
  "web/share_link.js": nodeTest("share_link", "run_log"),
  "web/run_log.js": nodeTest("run_log"),
  "web/spoken.js": nodeTest("spoken"),
  "web/history.js": nodeTest("history"),
  "web/series_forms.js": nodeTest("series_forms"),
  "web/program_output.js": nodeTest("program_output", "plot_math", "series_forms"),
  "web/replay.js": nodeTest("replay"),
  "web/run_join.js": nodeTest("run_join"),
  // One function's tests, where they are fewer than its module's: the facts the
  // table's summary states are its only use.
  "web/exact_coefficients.js:analyse": `${nodeTest("exact_coefficients")} && ${texts("table_summary_states_the_rows_facts")}`,
};

const module = process.env.PAGE_MUTATION_MODULE;
if (!(module in TESTS)) throw new Error(`PAGE_MUTATION_MODULE: one of ${Object.keys(TESTS).join(", ")}`);
const part = process.env.PAGE_MUTATION_PART ?? module;

export default {
  mutate: [process.env.PAGE_MUTATION_MUTATE ?? module],
  testRunner: "command",
  commandRunner: {command: TESTS[part] ?? TESTS[module]},
  coverageAnalysis: "off",
  // The modules are plain JavaScript: no type checks to turn off (and page.html, a
  // file of web/, is no script to parse for them).
  disableTypeChecks: false,
  // Only what the tests need is copied: the page's modules and the tests' files.
  ignorePatterns: ["/*", "!/web", "!/tests", "/tests/browser", "/tests/screen_reader", "!/tools",
    "/tools/*", "!/tools/series_reference.py"],
  concurrency: 2,
  timeoutMS: 60000,
  reporters: ["clear-text", "json"],
  jsonReporter: {fileName: process.env.PAGE_MUTATION_REPORT ?? "build/page-mutation.json"},
  clearTextReporter: {allowColor: false, logTests: false, reportScoreTable: true},
  tempDirName: "build/stryker-tmp",
  cleanTempDir: "always",
};
