// The browser tests' phone: Debian's Chromium, headless, shaped and touched like a phone
// (portrait 412 x 915 CSS pixels, device pixel ratio 2.625, touch), on the page served from
// build/web/page. It finds buttons as a player sees them and taps them; nothing reaches into
// the game but the page's read-only questions (which buttons a tap would reach, which scene is
// up) and the console it writes to.
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {serve} from '../../web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const pageDir = process.env.PAWTOWN_WEB_PAGE || path.join(root, 'build/web/page');
const require = createRequire(path.join(process.env.PAWTOWN_NODE_DIR || path.join(root, 'build/node'), 'x'));
const {chromium} = require('playwright-core');

function chromiumPath() {
  if (process.env.PAWTOWN_CHROMIUM) return process.env.PAWTOWN_CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
      .toString().trim();
}

export const phoneShape = {
  viewport: {width: 412, height: 915}, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true,
};

// A served page and a browser; close() ends both.
export async function startPhone() {
  const {server, url} = await serve(pageDir);
  const browser = await chromium.launch({executablePath: chromiumPath(), headless: true});
  return {
    url, browser,
    async context() { return browser.newContext(phoneShape); },
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
    },
  };
}

// A page of the game in `context`, with its console kept: every line, and the error lines
// (console errors and uncaught exceptions) apart.
export async function openGame(context, url, query = '') {
  const page = await context.newPage();
  const game = {page, lines: [], errors: []};
  page.on('console', (m) => {
    game.lines.push(m.text());
    if (m.type() === 'error') game.errors.push(m.text());
  });
  page.on('pageerror', (e) => game.errors.push('uncaught: ' + e.message));
  await page.goto(url + query);
  await page.waitForFunction(() => window.pawtownPage && window.pawtownPage.started,
                             null, {timeout: 60000});
  return game;
}

export async function scene(game) {
  return game.page.evaluate(() => Module.UTF8ToString(Module._pawtown_scene()));
}

// The buttons a tap would reach now: on top at their centre, interactable, inside the screen.
export async function buttons(game) {
  const {all, width, height} = await game.page.evaluate(() => ({
    all: JSON.parse(Module.UTF8ToString(Module._pawtown_buttons())),
    width: innerWidth, height: innerHeight,
  }));
  return all.filter((b) => b.x >= 0 && b.y >= 0 && b.x < width && b.y < height);
}

export async function until(what, check, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what} did not come within ${seconds} s`);
    await new Promise((done) => setTimeout(done, 200));
  }
}

export async function waitForScene(game, name, seconds = 30) {
  await until(`the scene ${name}`, async () => (await scene(game)) === name, seconds);
}

// The button a tap reaches whose click calls `call` ("Type.operation"), or whose path ends
// with `call` when it has a slash; waited for.
export async function findButton(game, call, seconds = 30) {
  const matches = (b) => call.includes('/') ? b.path.endsWith(call) : b.calls.includes(call);
  return until(`a button for ${call}`, async () => (await buttons(game)).find(matches), seconds);
}

export async function tap(game, call, seconds = 30) {
  const b = await findButton(game, call, seconds);
  await game.page.touchscreen.tap(b.x, b.y);
  await game.page.waitForTimeout(300);  // a few frames for the press to be taken
  return b;
}

export async function waitForLine(game, pattern, seconds) {
  return until(`a console line ${pattern}`, async () => game.lines.find((l) => pattern.test(l)),
               seconds);
}

// The way in of every level test: from the splash through the main menu and the character
// store to the level selection.
export async function toLevelSelection(game) {
  await waitForScene(game, 'MainMenu', 60);
  await tap(game, 'MainMenu_Manager.Play');
  await waitForScene(game, 'CharacterStore');
  await tap(game, 'Canvas/SelectButton');
  await tap(game, 'SelectionStoreHandler.LevelMode');
  await waitForScene(game, 'LevelSelection');
}
