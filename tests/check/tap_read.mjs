// Reads a TAP stream on standard input with tap-parser (the TAP reader of
// node-tap) and writes what it understood as JSON: the final results and every
// test point with its parsed YAML diagnostics.
//
// Usage: node tap_read.mjs < report.tap
// NODE_PATH is not read by ES modules: the package is found through
// TAP_PARSER_MODULE, the path of tap-parser's folder.
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const modulePath = process.env.TAP_PARSER_MODULE;
const { Parser } = await import(
  modulePath ? pathToFileURL(resolve(modulePath, 'dist/esm/index.js')).href : 'tap-parser');

const points = [];
const parser = new Parser((results) => {
  process.stdout.write(JSON.stringify({
    ok: results.ok, count: results.count, pass: results.pass, fail: results.fail,
    plan: { start: results.plan.start, end: results.plan.end },
    failures: results.failures.map((failure) => ({ tapError: failure.tapError ?? null, name: failure.name ?? null })),
    points,
  }) + '\n');
});
parser.on('assert', (point) => points.push({ ok: point.ok, id: point.id, name: point.name, diag: point.diag ?? null }));
process.stdin.pipe(parser);
