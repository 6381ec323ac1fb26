// Firefox for the Python page tests: starts the installed Firefox through
// puppeteer-core over WebDriver BiDi (it downloads nothing) and carries
// out commands read from standard input, one JSON object a line:
//   {"id": 1, "method": "evaluate", "params": {"page": 1, "expression": "1 + 1"}}
// Each reply is one JSON line on standard output: {"id": 1, "result": 2}
// or {"id": 1, "error": "..."}.
//   node bidi_bridge.js /usr/bin/firefox-esr
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const puppeteer = require('puppeteer-core');

const executablePath = process.argv[2];

// A colour scheme is a preference of the browser, fixed at its start: one
// Firefox for each scheme asked for, started when first needed.
const SCHEME_PREFERENCES = {
  light: {'ui.systemUsesDarkTheme': 0, 'layout.css.prefers-color-scheme.content-override': 1},
  dark: {'ui.systemUsesDarkTheme': 1, 'layout.css.prefers-color-scheme.content-override': 0},
};
// What the pages save goes to a directory of the bridge's own, without a
// question.
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'zarev-downloads-'));
const DOWNLOAD_PREFERENCES = {
  'browser.download.folderList': 2,
  'browser.download.dir': downloads,
  'browser.download.useDownloadDir': true,
  'browser.download.always_ask_before_handling_new_types': false,
  'browser.download.start_downloads_in_tmp_dir': false,
};
const browsers = {};
const pages = new Map();
let nextPage = 0;

function browserFor(scheme) {
  if (!browsers[scheme]) {
    browsers[scheme] = puppeteer.launch({
      browser: 'firefox', executablePath, headless: true, protocol: 'webDriverBiDi',
      extraPrefsFirefox: Object.assign({}, SCHEME_PREFERENCES[scheme], DOWNLOAD_PREFERENCES),
    });
  }
  return browsers[scheme];
}

function page(params) {
  const found = pages.get(params.page);
  if (!found) throw new Error('no page ' + params.page);
  return found;
}

const METHODS = {
  version: async () => (await browserFor('light')).version(),
  newPage: async (params) => {
    const scheme = params.scheme || 'light';
    if (!SCHEME_PREFERENCES[scheme]) throw new Error('no colour scheme ' + scheme);
    const created = await (await browserFor(scheme)).newPage();
    pages.set(++nextPage, created);
    return nextPage;
  },
  closePage: async (params) => {
    await page(params).close();
    pages.delete(params.page);
  },
  open: async (params) => { await page(params).goto(params.url, {waitUntil: 'load'}); },
  evaluate: async (params) => page(params).evaluate(params.expression),
  setViewport: async (params) => {
    await page(params).setViewport({width: params.width, height: params.height});
  },
  // Typed key by key, each a press and a release.
  type: async (params) => { await page(params).keyboard.type(params.text); },
  // A key held down: a second keyDown before the keyUp is its repeat.
  keyDown: async (params) => { await page(params).keyboard.down(params.key); },
  keyUp: async (params) => { await page(params).keyboard.up(params.key); },
  mouseMove: async (params) => { await page(params).mouse.move(params.x, params.y); },
  downloadDirectory: async () => downloads,
  screenshot: async (params) => page(params).screenshot({path: params.path, fullPage: true}),
};

async function closeAll() {
  fs.rmSync(downloads, {recursive: true, force: true});
  for (const started of Object.values(browsers)) {
    try {
      await (await started).close();
    } catch (e) {
      // a browser that never started has nothing to close
    }
  }
}

async function main() {
  const lines = readline.createInterface({input: process.stdin});
  for await (const line of lines) {
    const command = JSON.parse(line);
    let reply;
    try {
      const result = await METHODS[command.method](command.params || {});
      reply = {id: command.id, result: result === undefined ? null : result};
    } catch (e) {
      reply = {id: command.id, error: String(e && e.stack || e)};
    }
    process.stdout.write(JSON.stringify(reply) + '\n');
  }
  await closeAll();  // standard input has ended
}

main().catch(async (e) => {
  process.stderr.write(String(e && e.stack || e) + '\n');
  await closeAll();
  process.exit(1);
});
