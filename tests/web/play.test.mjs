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

// Two fingers at once in level 1: one holds the joystick up while the other drags the free
// screen sideways. The drag turns the view and the held stick keeps the dog running.
test('a finger dragging the free screen turns the view while another holds the joystick',
     {timeout: 300000}, async () => {
  const context = await browser.context();
  const game = await phone.openGame(context, browser.url);
  await phone.toLevelSelection(game);
  await phone.tap(game, 'Canvas/Strip/Level1');
  await phone.waitForScene(game, 'Gameplay', 60);
  await phone.tap(game, 'Canvas/Objective/Ok', 60);
  const view = async () => game.page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._pawtown_view())));
  const before = await view();
  assert.ok(before.joystick && before.player && 'camera_heading' in before, JSON.stringify(before));
  const [jx, jy] = before.joystick;
  const {width, height} = await game.page.evaluate(() => ({width: innerWidth, height: innerHeight}));
  const free = {x: width / 2 - 60, y: height * 0.45};
  for (const b of await phone.buttons(game))
    assert.ok(Math.hypot(b.x - free.x, b.y - free.y) > 80, `${b.path} lies where the drag starts`);

  const cdp = await context.newCDPSession(game.page);
  // A touch point left out of an event is a finger lifted.
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints});
  const thumb = {x: jx, y: jy - 40, id: 1};
  await touch('touchStart', [{x: jx, y: jy, id: 1}]);
  await touch('touchMove', [thumb]);
  await game.page.waitForTimeout(300);
  await touch('touchStart', [thumb, {...free, id: 2}]);
  for (let i = 1; i <= 20; ++i) {
    await touch('touchMove', [thumb, {x: free.x + 10 * i, y: free.y, id: 2}]);
    await game.page.waitForTimeout(40);
  }
  await touch('touchMove', [thumb]);
  await game.page.waitForTimeout(500);
  const after = await view();
  await touch('touchEnd', []);

  const turned = Math.abs(((after.camera_heading - before.camera_heading + 540) % 360) - 180);
  assert.ok(turned > 10, `the view turned ${turned.toFixed(1)} degrees`);
  const ran = Math.hypot(after.player[0] - before.player[0], after.player[2] - before.player[2]);
  assert.ok(ran > 3, `the dog ran ${ran.toFixed(1)} m meanwhile`);
  assert.equal(await phone.scene(game), 'Gameplay');
  assert.deepEqual(game.errors, []);
  await context.close();
});
