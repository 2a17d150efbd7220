// The game in a phone's browser, played as a player plays it: by taps only, from the splash
// through the menus into level 1 and into a quest, where the page's own autopilot (autopilot=
// in the address) takes over and plays to the result. Any error line in the console fails.
import assert from 'node:assert/strict';
import {mkdirSync} from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import * as phone from './phone.mjs';

const shots = path.join(phone.pageDir, '..', 'screenshots');
mkdirSync(shots, {recursive: true});
let browser;

before(async () => { browser = await phone.startPhone(); });
after(async () => { await browser.close(); });

test('a phone plays level 1 from the splash to its result panel', {timeout: 300000}, async () => {
  const context = await browser.context();
  const game = await phone.openGame(context, browser.url, '?autopilot=level');
  await phone.waitForScene(game, 'MainMenu', 60);
  await game.page.waitForTimeout(500);
  await game.page.screenshot({path: path.join(shots, 'menu.png')});
  await phone.toLevelSelection(game);
  await phone.tap(game, 'Canvas/Strip/Level1');
  await phone.waitForScene(game, 'Gameplay', 60);
  // The autopilot has the level from here; the objective comes first.
  await game.page.waitForTimeout(15000);
  await game.page.screenshot({path: path.join(shots, 'level1.png')});
  const result = await phone.waitForLine(game, /^level 1: /, 240);
  assert.match(result, /^level 1: completed in [\d.]+ s, tasks 2\/2, \+\d+ coins/);
  // The result panel stays up with its way on.
  await phone.findButton(game, 'GameplayScript_Handler.next', 10);
  await game.page.screenshot({path: path.join(shots, 'level1-result.png')});
  assert.deepEqual(game.errors, []);
  await context.close();
});

test('a phone plays a quest from the quest menu to its badge', {timeout: 300000}, async () => {
  const context = await browser.context();
  const game = await phone.openGame(context, browser.url, '?flow=quest&autopilot=quest');
  await phone.waitForScene(game, 'QuestMenu', 60);
  await phone.tap(game, 'Menus_Script_Handler.playButton', 30);
  await phone.tap(game, 'Dog_Selection.select_button', 30);
  await phone.waitForScene(game, 'Gameplay', 60);
  await game.page.waitForTimeout(8000);
  await game.page.screenshot({path: path.join(shots, 'quest.png')});
  const result = await phone.waitForLine(game, /^quest 1\b/, 240);
  assert.match(result, /^quest 1 \(\w+\): completed in [\d.]+ s, kills \d+\/\d+ \([^)]*\), (gold|silver) badge/);
  assert.deepEqual(game.errors, []);
  await context.close();
});
