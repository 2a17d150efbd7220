// The browser build against the desktop build, measured side by side in one run:
//
//   node bench/web_compare.mjs [--frames N] [--rounds R]
//
// - sizes: pawtown.wasm, pawtown.js and the content as a server sends them (gzip, level 6, as
//   web/serve.mjs does);
// - start: from navigation (or the process's start) to the main menu's first frame, seen by its
//   "Analytics: Main_menu" line, for headless Chromium and for build/release/pawtown in a window;
// - frame cost: the median CPU milliseconds of the game's thread for a frame (the window's own
//   "Frame cost" line) over N fixed frames of the level scene and of the quest scene, in the
//   page and in the release build's window, both 1280 x 720, rounds interleaved: the game's
//   step without its drawing ("rest": our code, wasm against native), its drawing (which holds
//   what the GL driver does on the thread: Mesa's software vertex work on the desktop, WebGL's
//   command encoding in the page) and the whole.
//
// Needs the web preset built (build/web/page), the release preset's pawtown and a display for
// its window (DISPLAY; Xvfb serves). The desktop runs play a fresh install on a store in a
// temporary folder, removed at the end; nothing else is written.
import {spawn} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

import * as phone from '../tests/web/phone.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const frames = option('--frames', 600);
const rounds = option('--rounds', 3);
const native = path.join(root, 'build/release/pawtown');
const scratch = mkdtempSync(path.join(os.tmpdir(), 'pawtown-web-compare-'));
// A fresh install for every desktop run: a store of its own.
let runs = 0;
const freshStore = () => path.join(scratch, `settings-${++runs}.db`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function sizes() {
  const files = ['pawtown.wasm', 'pawtown.js', 'pawtown.data', 'pawtown.data.js', 'index.html'];
  let total = 0;
  console.log('size as served (gzip -6):');
  for (const f of files) {
    const raw = readFileSync(path.join(phone.pageDir, f));
    const sent = zlib.gzipSync(raw, {level: 6}).length;
    total += sent;
    console.log(`  ${f.padEnd(16)} ${(raw.length / 1e6).toFixed(2)} MB raw, ${(sent / 1e6).toFixed(2)} MB sent`);
  }
  console.log(`  in all: ${(total / 1e6).toFixed(2)} MB sent`);
}

// Runs the desktop game; resolves to {menu: ms to the menu line, cost: ms per frame}.
function runNative(extra) {
  return new Promise((done, failed) => {
    const started = performance.now();
    const child = spawn(native, ['play', '--size', '1280x720', ...extra], {
      env: {...process.env, XDG_DATA_HOME: scratch, XDG_CACHE_HOME: scratch},
    });
    const result = {};
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      if (result.menu === undefined && /Analytics: Main_menu/.test(text)) {
        result.menu = performance.now() - started;
        if (!extra.includes('--frames')) child.kill('SIGTERM');
      }
    });
    child.on('error', failed);
    child.stderr.on('data', (chunk) => { text += chunk; });
    child.on('close', (code) => {
      if (result.menu === undefined && !extra.includes('--frames'))
        console.error(`the desktop run ended (${code}) before the main menu:\n${text.slice(-2000)}`);
      const m = text.match(/Frame cost: ([\d.]+) ms.*drawing ([\d.]+) ms, the rest ([\d.]+) ms/);
      if (m) result.cost = {whole: Number(m[1]), drawing: Number(m[2]), rest: Number(m[3])};
      done(result);
    });
  });
}

async function runPage(browser, query) {
  const context = await browser.browser.newContext({viewport: {width: 1280, height: 720}});
  const page = await context.newPage();
  let menu;
  let cost;
  const started = performance.now();
  page.on('console', (m) => {
    if (menu === undefined && /Analytics: Main_menu/.test(m.text())) menu = performance.now() - started;
    const c = m.text().match(/Frame cost: ([\d.]+) ms.*drawing ([\d.]+) ms, the rest ([\d.]+) ms/);
    if (c) cost = {whole: Number(c[1]), drawing: Number(c[2]), rest: Number(c[3])};
  });
  await page.goto(browser.url + query);
  await phone.until('the page', async () => (query.includes('frames') ? cost : menu) !== undefined, 300);
  await context.close();
  return {menu, cost};
}

const browser = await phone.startPhone();
try {
  sizes();
  const starts = {page: [], native: []};
  for (let r = 0; r < rounds; ++r) {
    starts.page.push((await runPage(browser, '')).menu);
    starts.native.push((await runNative(['--store', freshStore()])).menu);
  }
  console.log(`start to the main menu: page ${median(starts.page).toFixed(0)} ms, ` +
              `desktop ${median(starts.native).toFixed(0)} ms (medians of ${rounds})`);
  for (const [name, flow, scene] of [['level', 'level', 'scenes/level/gameplay.json'],
                                     ['quest', 'quest', 'scenes/quest/gameplay.json']]) {
    const page = [];
    const desk = [];
    for (let r = 0; r < rounds; ++r) {
      page.push((await runPage(browser, `?flow=${flow}&scene=${scene}&frames=${frames}`)).cost);
      desk.push((await runNative(['--flow', flow, '--scene', path.join(root, 'content', scene),
                                  '--frames', String(frames),
                                  '--store', freshStore()])).cost);
    }
    for (const part of ['rest', 'drawing', 'whole']) {
      const p = median(page.map((c) => c[part]));
      const d = median(desk.map((c) => c[part]));
      console.log(`${name} scene, ${frames} frames, ${part.padEnd(7)}: page ${p.toFixed(3)} ms, ` +
                  `desktop ${d.toFixed(3)} ms a frame (medians of ${rounds}): ${(p / d).toFixed(2)}x`);
    }
  }
} finally {
  await browser.close();
  rmSync(scratch, {recursive: true, force: true});
}
