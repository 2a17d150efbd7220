// The page around the game as a phone's browser treats it: a tab put in the background pauses
// the level as a window losing focus does, the browser's back gesture is the game's back key,
// and a browser without WebGL 2 is told so instead of getting a blank page.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as phone from './phone.mjs';

let browser;
before(async () => { browser = await phone.startPhone(); });
after(async () => { await browser.close(); });

// Into level 1 by taps, past its objective.
async function inLevel(game) {
  await phone.toLevelSelection(game);
  await phone.tap(game, 'Canvas/Strip/Level1');
  await phone.waitForScene(game, 'Gameplay', 60);
  await phone.tap(game, 'Canvas/Objective/Ok', 60);
  await phone.findButton(game, 'GameplayScript_Handler.pauseGameDialoug', 30);
}

const resume = 'GameplayScript_Handler.resumeGameplay';

test('a tab put in the background pauses the level, and the back gesture pauses it too',
     {timeout: 240000}, async () => {
  const context = await browser.context();
  const game = await phone.openGame(context, browser.url);
  await inLevel(game);
  assert.equal((await phone.buttons(game)).some((b) => b.calls.includes(resume)), false);

  const visibility = (hidden) => game.page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
    Object.defineProperty(document, 'visibilityState', {configurable: true,
      get: () => (hidden ? 'hidden' : 'visible')});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await visibility(true);
  await game.page.waitForTimeout(1000);
  await visibility(false);
  await phone.tap(game, resume, 10);  // the pause screen was up, and its Resume goes on
  await phone.findButton(game, 'GameplayScript_Handler.pauseGameDialoug', 10);

  await game.page.goBack();  // the phone's back gesture
  await phone.tap(game, resume, 10);
  assert.equal(new URL(game.page.url()).pathname, '/', 'the page itself stays');
  assert.deepEqual(game.errors, []);
  await context.close();
});

test('a browser without WebGL 2 is told so plainly', {timeout: 60000}, async () => {
  const context = await browser.context();
  await context.addInitScript(() => { delete window.WebGL2RenderingContext; });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(browser.url);
  await page.waitForSelector('#status');
  assert.match(await page.textContent('#status'), /needs WebGL 2/);
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => typeof Module._main), 'undefined', 'the game did not start');
  assert.deepEqual(errors, []);
  await context.close();
});
