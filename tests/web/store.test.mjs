// The settings store in the browser: what a player buys is still theirs when they come back.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as phone from './phone.mjs';

let browser;
before(async () => { browser = await phone.startPhone(); });
after(async () => { await browser.close(); });

// The character store with its second character on show, the phone held upright.
async function secondCharacter(game) {
  await phone.waitForScene(game, 'MainMenu', 60);
  await phone.tap(game, 'MainMenu_Manager.Play');
  await phone.waitForScene(game, 'CharacterStore');
  await phone.tap(game, 'Canvas/RightButton', 30);
  await game.page.waitForTimeout(3500);  // the camera's move to the next character
}

async function settled(game) {
  await phone.until('the store copied to IndexedDB', () => game.page.evaluate(() =>
      !Module.pawtownStoreState.syncing), 10);
}

test('a character bought in the store is still owned after the page is closed and opened again',
     {timeout: 300000}, async () => {
  const context = await browser.context();
  const first = await phone.openGame(context, browser.url);
  await secondCharacter(first);
  await phone.findButton(first, 'SelectionStoreHandler.buyProduct', 10);
  // Its price in coins, earned with the store's rewarded videos.
  const rewards = () => first.lines.filter((l) => /User Shall be rewarded/.test(l)).length;
  for (let tries = 0; rewards() < 5; ++tries) {
    assert.ok(tries < 20, `only ${rewards()} videos paid out in ${tries} tries`);
    const before = rewards();
    await phone.tap(first, 'SelectionStoreHandler.WatchVideoToEarnCoin', 30);
    // The video plays to its end, or none was ready: its button comes back either way.
    await phone.until('the video', async () => rewards() > before ||
        first.lines.slice(-3).some((l) => /not Loaded Yet/.test(l)), 20).catch(() => {});
    await first.page.waitForTimeout(5500);
  }
  await phone.tap(first, 'SelectionStoreHandler.buyProduct');
  await phone.findButton(first, 'Canvas/SelectButton', 10);
  await settled(first);
  assert.deepEqual(first.errors, []);
  await first.page.close();

  const again = await phone.openGame(context, browser.url);
  await secondCharacter(again);
  await phone.findButton(again, 'Canvas/SelectButton', 10);
  const shown = (await phone.buttons(again)).map((b) => b.path);
  assert.ok(!shown.includes('Canvas/BuyButton'), `the buy button is still offered: ${shown}`);
  assert.deepEqual(again.errors, []);
  await context.close();
});

test('where the browser refuses IndexedDB the game plays on a store in memory and says so once',
     {timeout: 120000}, async () => {
  const context = await browser.context();
  await context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', {get() { return undefined; }});
  });
  const game = await phone.openGame(context, browser.url);
  await phone.waitForScene(game, 'MainMenu', 60);
  await phone.tap(game, 'MainMenu_Manager.Play');
  await phone.waitForScene(game, 'CharacterStore');
  const told = game.lines.filter((l) => /keeps no data for the page/.test(l));
  assert.equal(told.length, 1, game.lines.join('\n'));
  assert.deepEqual(game.errors, []);
  await context.close();
});
