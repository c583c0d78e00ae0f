// The page test's view of a browser: one set of page operations, implemented once
// for each way of driving an engine.
//
//   chromium  Debian's chromium, headless, through puppeteer-core (DevTools protocol)
//   firefox   Debian's firefox-esr, headless, through puppeteer-core (WebDriver BiDi)
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver (plain W3C WebDriver
//             over HTTP), under xvfb-run, as WebKitGTK has no headless mode
//
// launch(engine) gives a browser: {newPage({width, height, touch, colorScheme}),
// processIds(), close()}, each page a new document in the browser's one tab or
// window (one page at a time). A page: {goto(url), evaluate(fn, arg), type(text,
// delayMs), press("Control+d"), click(selector), tap(selector), move(x, y) (the
// mouse to a point of the viewport), resize(width, height), screenshot(file,
// selector) (the viewport, or with a selector that element alone),
// pdf(file) (printed, A4; null where the engine's driver cannot print: WebKit's),
// close()}, and touchTaps: whether tap(selector) is a finger's
// (the pointer, touch and mouse events of a touch screen), true on a page made with
// touch except in WebKitGTK, whose WebDriver performs a touch pointer's actions as
// a mouse's (pointerType "mouse", no touch events: the port has none). Text as an
// on-screen keyboard gives it is the test's own, in the page (page_test.mjs,
// insertText). evaluate runs fn(arg) in the page (arg and the result as JSON) and
// waits for it when it returns a promise.
//
// colorScheme ("light" or "dark") is the reader's setting that the page's
// prefers-color-scheme sees: emulated for the page in Chromium (DevTools'
// media features); in Firefox and WebKit, whose drivers here cannot emulate it,
// the page is opened in a second browser of the engine started with that
// setting (Firefox's layout.css.prefers-color-scheme.content-override, WebKitGTK's
// GTK_THEME), one for each scheme asked for, closed with the first.
//
// Console messages of the page are not seen by every protocol: the test puts
// hooks of its own into the page for those (see page_test.mjs).
import { spawn } from "node:child_process";
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { fileURLToPath } from "node:url";

export const ENGINES = ["chromium", "firefox", "webkit"];
// Chromium's flags for a test run here: no sandbox (run as root), no GPU, none
// of its own connections, which this machine's closed network refuses, and no
// address bar's suggestion list: headless, Chromium still builds that list as a
// page of its own (chrome://omnibox-popup.top-chrome) in a renderer of its own
// for every page opened, which took a core for most of the page's load.
export const CHROMIUM_ARGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--disable-features=WebUIOmniboxPopup"];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Thrown when an engine cannot be started at all (missing program or package).
export class CannotStart extends Error {}

export async function launch(engine) {
  const browser = await launchEngine(engine);
  if (engine === "chromium") return browser;
  // A browser for each colour scheme asked for, started when it is first asked for.
  const schemed = new Map();
  const newPage = browser.newPage;
  return {
    ...browser,
    processIds: () => [...browser.processIds(), ...[...schemed.values()].flatMap((other) => other.processIds())],
    async newPage(options) {
      if (options.colorScheme === undefined) return newPage(options);
      if (!schemed.has(options.colorScheme)) schemed.set(options.colorScheme, await launchEngine(engine, options.colorScheme));
      return schemed.get(options.colorScheme).newPage(options);
    },
    async close() {
      for (const other of schemed.values()) await other.close().catch(() => {});
      await browser.close();
    },
  };
}

async function launchEngine(engine, colorScheme) {
  if (colorScheme !== undefined && colorScheme !== "light" && colorScheme !== "dark") {
    throw new Error(`no colour scheme named ${colorScheme}`);
  }
  if (engine === "chromium" || engine === "firefox") return launchPuppeteer(engine, colorScheme);
  if (engine === "webkit") return launchWebKit(colorScheme);
  throw new CannotStart(`no engine named ${engine}; the engines: ${ENGINES.join(", ")}`);
}

// ---------------------------------------------------------------------------
// Chromium and Firefox: puppeteer-core.

async function launchPuppeteer(engine, colorScheme) {
  const executablePath = engine === "chromium"
    ? process.env.CHROMIUM || "/usr/bin/chromium"
    : process.env.FIREFOX || "/usr/bin/firefox-esr";
  if (!existsSync(executablePath)) throw new CannotStart(`no browser at ${executablePath}`);
  let puppeteer;
  try {
    puppeteer = (await import("puppeteer-core")).default;
  } catch {
    throw new CannotStart("puppeteer-core is not installed (npm ci in tests/browser)");
  }
  // Every call to the browser ends within a minute: a hang fails the test that made it.
  const browser = await puppeteer.launch(engine === "chromium"
    ? {
      browser: "chrome", executablePath, headless: true, timeout: 30000, protocolTimeout: 60000,
      args: CHROMIUM_ARGS,
    }
    : {
      browser: "firefox", executablePath, headless: true, timeout: 30000, protocolTimeout: 60000,
      // 0: dark, 1: light.
      extraPrefsFirefox: colorScheme === undefined ? {}
        : { "layout.css.prefers-color-scheme.content-override": colorScheme === "dark" ? 0 : 1 },
    });
  const rootPid = browser.process().pid;
  // One tab for every page, as in WebKit: each page a new document in it, after
  // about:blank (so that a page at the same address with another fragment is
  // loaded afresh, and the last one's workers end). A browser context a page,
  // its tab started anew, took Chromium a core-second a page, half its test's
  // time. A tab made here, not the one the browser starts with: in Firefox that
  // one is never the focused tab, and a page in it focused by the keyboard alone
  // shows no focus ring.
  const page = await browser.newPage();
  /** @type {string[]} what the current page logged */
  let logged = [];
  page.on("pageerror", (error) => logged.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") logged.push(`console error: ${message.text()}`);
  });
  return {
    engine,
    processIds: () => processTree(rootPid),
    async newPage({ width, height, touch = false, colorScheme: scheme }) {
      await page.goto("about:blank");
      logged = [];
      // An empty value ends the emulation of an earlier page.
      if (engine === "chromium") await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme ?? "" }]);
      const resize = (width, height) => page.setViewport({ width, height, hasTouch: touch, isMobile: touch });
      await resize(width, height);
      return {
        logged,
        goto: (url) => page.goto(url),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        type: (text, delay) => page.keyboard.type(text, { delay }),
        async press(combination) {
          const keys = combination.split("+");
          const key = keys.pop();
          for (const modifier of keys) await page.keyboard.down(modifier);
          await page.keyboard.press(key);
          for (const modifier of keys.reverse()) await page.keyboard.up(modifier);
        },
        click: (selector) => page.click(selector),
        tap: (selector) => page.tap(selector),
        move: (x, y) => page.mouse.move(x, y),
        resize,
        screenshot: async (file, selector) => {
          if (selector === undefined) await page.screenshot({ path: file });
          else await (await page.$(selector)).screenshot({ path: file });
        },
        pdf: (file) => page.pdf({ path: file, format: "A4", printBackground: true, timeout: 60000 }),
        close: async () => { await page.goto("about:blank"); },
      };
    },
    close: () => browser.close(),
  };
}

// ---------------------------------------------------------------------------
// WebKit: WebKitWebDriver, W3C WebDriver over HTTP. Every request has a time
// limit: without a display, for one, a new session's request never returns.

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const KEYS = {
  Enter: "\uE007", Control: "\uE009", Shift: "\uE008", Alt: "\uE00A", Tab: "\uE004", Escape: "\uE00C",
  PageUp: "\uE00E", PageDown: "\uE00F", End: "\uE010", Home: "\uE011", Backspace: "\uE003", ArrowLeft: "\uE012", ArrowUp: "\uE013",
  ArrowRight: "\uE014", ArrowDown: "\uE015",
};

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function findMiniBrowser() {
  const candidates = [process.env.WEBKIT_BROWSER];
  for (const lib of ["/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"]) {
    for (const api of ["webkitgtk-6.0", "webkit2gtk-4.1", "webkit2gtk-4.0"]) candidates.push(`${lib}/${api}/MiniBrowser`);
  }
  return candidates.find((file) => file && existsSync(file));
}

async function launchWebKit(colorScheme) {
  for (const program of ["/usr/bin/WebKitWebDriver", "/usr/bin/xvfb-run"]) {
    if (!existsSync(program)) throw new CannotStart(`no ${program} (Debian: webkit2gtk-driver, xvfb)`);
  }
  const miniBrowser = findMiniBrowser();
  if (miniBrowser === undefined) throw new CannotStart("no WebKitGTK MiniBrowser (Debian: webkit2gtk-driver)");
  const port = await freePort();
  // A process group of its own, so that closing ends the display server too.
  // WebKitGTK's prefers-color-scheme is dark where GTK's theme is a dark one.
  // GTK reads the style of MiniBrowser's toolbar from tests/browser/minibrowser.
  const env = { ...process.env, XDG_CONFIG_HOME: fileURLToPath(new URL("minibrowser", import.meta.url)) };
  if (colorScheme !== undefined) env.GTK_THEME = colorScheme === "dark" ? "Adwaita:dark" : "Adwaita";
  const driver = spawn("xvfb-run", ["-a", "-s", "-screen 0 1280x1024x24", "WebKitWebDriver", `--port=${port}`],
    { detached: true, stdio: ["ignore", "ignore", "pipe"], env });
  let driverLog = "";
  driver.stderr.on("data", (data) => { driverLog = (driverLog + data).slice(-2000); });
  let exited = false;
  driver.on("exit", () => { exited = true; });
  const base = `http://127.0.0.1:${port}`;
  const kill = () => { if (!exited) try { process.kill(-driver.pid, "SIGKILL"); } catch { /* already gone */ } };

  async function request(method, path, body, seconds = 60) {
    let response;
    try {
      response = await fetch(base + path, {
        method, signal: AbortSignal.timeout(seconds * 1000),
        headers: body === undefined ? {} : { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (error) {
      throw new Error(`WebKitWebDriver: ${method} ${path}: ${error.message}${exited ? `; the driver ended: ${driverLog}` : ""}`);
    }
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebKitWebDriver: ${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    return answer.value;
  }

  try {
    const until = Date.now() + 30000;
    for (;;) {
      if (exited) throw new CannotStart(`WebKitWebDriver ended at once: ${driverLog}`);
      try {
        if ((await request("GET", "/status", undefined, 2)).ready) break;
      } catch { /* not listening yet */ }
      if (Date.now() > until) throw new CannotStart(`WebKitWebDriver does not answer: ${driverLog}`);
      await sleep(100);
    }
    const session = await request("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] } } },
    }, 30);
    const s = `/session/${session.sessionId}`;
    return {
      engine: "webkit",
      processIds: () => processTree(driver.pid),
      // One window for every page: each page is a new document in it.
      async newPage({ width, height, touch = false }) {
        await request("POST", `${s}/url`, { url: "about:blank" });
        await resize(width, height);
        return makeWebDriverPage(touch);
      },
      async close() {
        try {
          await request("DELETE", s, undefined, 10);
        } finally {
          kill();
        }
      },
    };

    async function execute(script, args) {
      return request("POST", `${s}/execute/sync`, { script, args });
    }

    // The window's size less its frame is the page's. Under Xvfb the window takes
    // its new size some time after the request returns, so each setting is
    // followed by waiting for the page's size to change before it is measured
    // again: read at once, the previous page's size gave a frame as wide as the
    // change and a page half the width asked for.
    async function resize(width, height) {
      const inner = () => execute("return [innerWidth, innerHeight]", []);
      const until = Date.now() + 10000;
      let now = await inner();
      while (now[0] !== width || now[1] !== height) {
        if (Date.now() > until) throw new Error(`the page is ${now[0]}×${now[1]}, not ${width}×${height}, 10 s after resizing its window`);
        const rect = await request("GET", `${s}/window/rect`);
        await request("POST", `${s}/window/rect`, { width: rect.width + width - now[0], height: rect.height + height - now[1] });
        const before = now;
        const settled = Date.now() + 2000;
        do {
          await sleep(20);
          now = await inner();
        } while (now[0] === before[0] && now[1] === before[1] && Date.now() < settled);
      }
    }

    function makeWebDriverPage(touch) {
      const element = async (selector) => {
        const found = await request("POST", `${s}/element`, { using: "css selector", value: selector });
        return found[ELEMENT];
      };
      const keyActions = (actions) => request("POST", `${s}/actions`, {
        actions: [{ type: "key", id: "keyboard", actions }],
      }).then(() => request("DELETE", `${s}/actions`));
      return {
        logged: [],
        touchTaps: false,
        goto: (url) => request("POST", `${s}/url`, { url }),
        async evaluate(fn, arg) {
          const script = `const done = arguments[arguments.length - 1];
            Promise.resolve().then(() => (${fn})(arguments[0])).then(
              (value) => done(value === undefined ? {undefined: true} : {value}),
              (error) => done({error: String(error && error.stack || error)}));`;
          const answer = await request("POST", `${s}/execute/async`, { script, args: [arg === undefined ? null : arg] });
          if (answer.error !== undefined) throw new Error(`in the page: ${answer.error}`);
          return answer.undefined ? undefined : answer.value;
        },
        async type(text, delay) {
          const actions = [];
          for (const character of text) {
            actions.push({ type: "keyDown", value: character }, { type: "keyUp", value: character },
              { type: "pause", duration: delay });
          }
          await keyActions(actions);
        },
        async press(combination) {
          const keys = combination.split("+").map((key) => KEYS[key] ?? key);
          await keyActions([...keys.map((value) => ({ type: "keyDown", value })),
            ...keys.reverse().map((value) => ({ type: "keyUp", value }))]);
        },
        async click(selector) {
          await request("POST", `${s}/element/${await element(selector)}/click`, {});
        },
        async tap(selector) {
          const origin = { [ELEMENT]: await element(selector) };
          await request("POST", `${s}/actions`, {
            actions: [{
              type: "pointer", id: "finger", parameters: { pointerType: touch ? "touch" : "mouse" },
              actions: [{ type: "pointerMove", x: 0, y: 0, origin }, { type: "pointerDown", button: 0 },
                { type: "pointerUp", button: 0 }],
            }],
          });
          await request("DELETE", `${s}/actions`);
        },
        async move(x, y) {
          await request("POST", `${s}/actions`, {
            actions: [{
              type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
              actions: [{ type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport" }],
            }],
          });
        },
        resize,
        async screenshot(file, selector) {
          const path = selector === undefined ? `${s}/screenshot` : `${s}/element/${await element(selector)}/screenshot`;
          writeFileSync(file, Buffer.from(await request("GET", path), "base64"));
        },
        pdf: null,
        close: async () => { await request("POST", `${s}/url`, { url: "about:blank" }); },
      };
    }
  } catch (error) {
    kill();
    throw error;
  }
}

// ---------------------------------------------------------------------------

// The process `root` and all its descendants, from /proc.
function processTree(root) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, "utf8");
    } catch {
      continue;  // ended meanwhile
    }
    const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const tree = [];
  const queue = [root];
  while (queue.length > 0) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) || []));
  }
  return tree;
}

// Resident memory of these processes together, in bytes.
export function residentBytes(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      const match = /^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
      if (match) total += Number(match[1]) * 1024;
    } catch { /* ended meanwhile */ }
  }
  return total;
}
