// The game's web page in headless Chromium, as a phone player uses it: the menu comes up, a
// finger on PLAY opens the weapon shop, a finger on the stick walks the player in mission 0, a
// coin balance written before a reload is there after it, and a button's face is drawn where
// the game says it is; and as a desktop player uses it, with a mouse and keys. Prints one line per check and the page's figures; exits 1 on a failure,
// 77 (skipped) without a chromium.
//
//   node tests/web/page_test.mjs BUILD_WEB_DIR [--shots DIR]

import {existsSync, mkdirSync, statSync} from 'node:fs';
import {createRequire} from 'node:module';
import {spawn} from 'node:child_process';
import path from 'node:path';
import http from 'node:http';

const args = process.argv.slice(2);
const root = path.resolve(args[0] || 'build-web');
const shotsAt = args.indexOf('--shots');
const shots = shotsAt >= 0 ? path.resolve(args[shotsAt + 1]) : null;
const only = args.includes('--figures-only') ? 'figures' : null;

const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find(existsSync);
if (!chromium) {
  console.log('skipped: no chromium on this machine (scripts/setup.sh installs it)');
  process.exit(77);
}
const require = createRequire(path.join(root, 'deps', 'node', 'package.json'));
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.log(`fail: puppeteer-core is not installed in ${root}/deps/node (scripts/web.sh installs it)`);
  process.exit(1);
}

// The page from a server of our own on a free port of the loopback.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream'};
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.join(root, name === '/' ? 'index.html' : name);
  if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
  import('node:fs').then(fs => fs.createReadStream(file).pipe(res));
});
await new Promise(r => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
         '--autoplay-policy=no-user-gesture-required'],
});
let failures = 0;
const check = (ok, what, detail = '') => {
  console.log(`${ok ? 'ok' : 'fail'} ${what}${detail ? ': ' + detail : ''}`);
  if (!ok) failures++;
};
const figures = [];

try {
  const page = await browser.newPage();
  // A phone's screen, sideways: 844 x 390 CSS pixels at a pixel ratio of 2, with touch.
  await page.setViewport({width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
  const errors = [];
  page.on('pageerror', e => errors.push(String(e)));
  const touch = await page.createCDPSession();

  const probe = q => page.evaluate(q => Module.ccall('sortie_page_probe', 'string', ['string'], [q]), q);
  const waitFor = async (what, test, seconds) => {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const v = await test();
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise(r => setTimeout(r, 50));
    }
  };
  // Runtime pixels (y up from the bottom) to the page's CSS pixels.
  const css = async (x, y) => {
    const [w, h] = (await probe('size')).split(' ').map(Number);
    const box = await page.evaluate(() => [innerWidth, innerHeight]);
    return {x: x * box[0] / w, y: (h - y) * box[1] / h};
  };
  const centreOf = async p => {
    const r = await probe('rect ' + p);
    if (r === 'none') throw new Error(`${p} is not shown`);
    const [x, y, w, h] = r.split(' ').map(Number);
    return css(x + w / 2, y + h / 2);
  };
  const finger = (type, points) =>
    touch.send('Input.dispatchTouchEvent', {type, touchPoints: points.map((p, i) => ({x: p.x, y: p.y, id: i}))});
  const tapAt = async p => {
    await finger('touchStart', [p]);
    await new Promise(r => setTimeout(r, 60));
    await finger('touchEnd', []);
  };
  const shot = async name => {
    if (!shots) return;
    mkdirSync(shots, {recursive: true});
    await page.screenshot({path: path.join(shots, name + '.png')});
  };

  const loadStart = Date.now();
  await page.goto(url, {waitUntil: 'load'});
  await waitFor('the menu', async () => (await page.evaluate(() => window.Module && Module.sortieMarks && Module.sortieMarks.menu)), 60);
  const marks = await page.evaluate(() => Module.sortieMarks);
  figures.push(`first menu frame ${(marks.menu).toFixed(0)} ms after navigation start (game started at ${marks.started.toFixed(0)} ms; ${Date.now() - loadStart} ms as the test saw it)`);
  // The menu's shop button, shown once the splash has gone.
  const play = await waitFor('PLAY', async () => (await probe('rect Canvas/MainPenal/Play')) !== 'none', 30)
    .then(() => 'Canvas/MainPenal/Play').catch(() => null);
  check(play !== null, 'the menu is reached', (await probe('scenes')).trim());

  // Menu CPU per frame, over two seconds.
  await new Promise(r => setTimeout(r, 500));
  await probe('cpu reset');
  await new Promise(r => setTimeout(r, 2000));
  const [menuMs, menuFrames] = (await probe('cpu')).split(' ').map(Number);
  figures.push(`menu: ${menuMs.toFixed(3)} ms CPU a frame over ${menuFrames} frames`);
  await shot('menu');

  // A pixel probe of PLAY's face: the canvas copied into a 2D canvas, read at the button's centre.
  if (play) {
    const c = await centreOf(play);
    const [w, h] = (await probe('size')).split(' ').map(Number);
    const [face, below] = await page.evaluate((x, y) => {
      const src = document.getElementById('canvas');
      const copy = document.createElement('canvas');
      copy.width = src.width;
      copy.height = src.height;
      const g = copy.getContext('2d');
      g.drawImage(src, 0, 0);
      const k = src.width / innerWidth;
      const at = (px, py) => Array.from(g.getImageData(Math.round(px * k), Math.round(py * k), 1, 1).data);
      // Left of the caption, and under the button's bottom edge (60 of the 120 canvas units
      // below the centre, 1080 to the screen's height).
      return [at(x - 40, y), at(x - 40, y + innerHeight * 80 / 1080)];
    }, c.x, c.y);
    const light = face.slice(0, 3).every(v => v > 200);
    const darker = below.slice(0, 3).every((v, i) => v < face[i] - 40);
    check(light && darker, "PLAY's face is drawn where the game puts it",
          `face rgba ${face.join(', ')}, under it ${below.join(', ')} (${w}x${h})`);
  }

  // A finger on PLAY opens the weapon shop.
  if (play) {
    await tapAt(await centreOf(play));
    const shop = await waitFor('the shop', async () => (await probe('shown Canvas/GunSelection')) === 'yes', 10).catch(() => false);
    check(shop, 'a tap on PLAY opens the weapon shop');
    await shot('shop');
  }

  // The coins written before a reload are there after it.
  const coins = 4321;
  check((await probe(`setpref TotalCoins ${coins}`)) === 'ok', 'coins written');
  const wrote = Date.now();
  const saved = await waitFor('the save', () => page.evaluate(() => Module.sortieSave.saves > 0 && !Module.sortieSave.dirty && !Module.sortieSave.busy), 10).catch(() => false);
  const delays = await page.evaluate(() => Module.sortieSave.delays);
  figures.push(`save persisted ${delays.length ? delays[delays.length - 1].toFixed(0) : '?'} ms after the write (${Date.now() - wrote} ms as the test saw it)`);
  check(saved, 'the save is copied into IndexedDB after the write');
  await page.reload({waitUntil: 'load'});
  await waitFor('the game after the reload', async () => (await page.evaluate(() => window.Module && Module.sortieMarks && Module.sortieMarks.started)), 60);
  check((await probe('pref TotalCoins')) === String(coins), 'a reload keeps the coins', await probe('pref TotalCoins'));

  // A write whose copy into IndexedDB never finished (the tab closed or reloaded first, as the
  // copy is asynchronous) is still there after a reload: the page's journal keeps it.
  await page.evaluate(() => { Module.sortieSave.flush = function() {}; });
  const lateCoins = 8765;
  check((await probe(`setpref TotalCoins ${lateCoins}`)) === 'ok', 'coins written just before a reload');
  check((await probe('setfloat Sortie.JournalFloat 0.1')) === 'ok', 'a float written just before a reload');
  check((await probe('setstring Sortie.JournalText Grüße/"x"')) === 'ok', 'a text written just before a reload');
  check(await page.evaluate(() => Module.sortieSave.dirty && Module.sortieSave.journal.length > 0),
        'that write has not been copied into IndexedDB');
  await page.reload({waitUntil: 'load'});
  await waitFor('the game after the second reload', async () => (await page.evaluate(() => window.Module && Module.sortieMarks && Module.sortieMarks.started)), 60);
  check((await probe('pref TotalCoins')) === String(lateCoins), 'a reload before the copy finished keeps the coins', await probe('pref TotalCoins'));
  check((await probe('float Sortie.JournalFloat')) === '0.100000001', 'and the float, to the bit', await probe('float Sortie.JournalFloat'));
  check((await probe('string Sortie.JournalText')) === 'Grüße/"x"', 'and the text, byte for byte', await probe('string Sortie.JournalText'));
  const journalCleared = await waitFor('the journal let go', () => page.evaluate(() => Module.sortieSave.saves > 0 && Module.sortieSave.journal.length === 0 && localStorage.getItem(Module.sortieSave.journalKey) === null), 10).catch(() => false);
  check(journalCleared, 'once the replayed write is copied, the journal is empty');

  // Mission 0 through the game's own scenes, then a finger on the stick walks the player.
  await probe('mission 0');
  const inMission = await waitFor('mission 0', async () => (await probe('shown Canvas/InstructionPenal/OK')) === 'yes', 20).catch(() => false);
  check(inMission, 'mission 0 shows its instructions');
  if (inMission) {
    await tapAt(await centreOf('Canvas/InstructionPenal/OK'));
    await waitFor('the touch controls', async () => (await probe('shown Canvas/Controls/Touch/Pad/Stick')) === 'yes', 10).catch(() => false);
    check((await probe('shown Canvas/Controls/Touch/Pad/Stick')) === 'yes', 'the touch controls show for a finger');
    await new Promise(r => setTimeout(r, 300));
    const before = (await probe('player')).split(' ').map(Number);
    const stick = await centreOf('Canvas/Controls/Touch/Pad/Stick');
    await finger('touchStart', [stick]);
    await finger('touchMove', [{x: stick.x, y: stick.y - 40}]);
    await shot('mission');
    await new Promise(r => setTimeout(r, 1000));
    await finger('touchEnd', []);
    const after = (await probe('player')).split(' ').map(Number);
    const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
    check(moved > 0.5, 'a drag on the stick walks the player', `moved ${moved.toFixed(2)} m from ${before.join(', ')}`);
  }
  // The busiest mission (the most models, as the renderer's benchmark picks it) for the figure.
  let busiest = 0, most = -1;
  for (let m = 0; m < 20; m++) {
    await probe(`mission ${m}`);
    await new Promise(r => setTimeout(r, 400));
    const n = Number(await probe('models'));
    if (n > most) [busiest, most] = [m, n];
  }
  await probe(`mission ${busiest}`);
  await new Promise(r => setTimeout(r, 400));
  if ((await probe('shown Canvas/InstructionPenal/OK')) === 'yes') await tapAt(await centreOf('Canvas/InstructionPenal/OK'));
  await new Promise(r => setTimeout(r, 500));
  await probe('cpu reset');
  await new Promise(r => setTimeout(r, 2000));
  const [missionMs, missionFrames] = (await probe('cpu')).split(' ').map(Number);
  figures.push(`busiest mission (${busiest}, ${most} models): ${missionMs.toFixed(3)} ms CPU a frame over ${missionFrames} frames`);
  await shot('busiest_mission');
  check(errors.length === 0, 'no script errors on the page', errors.join('; '));

  // A desktop browser keeps mouse and keys: a click opens the shop, the touch controls stay
  // hidden in a mission, and W walks.
  const desk = await browser.newPage();
  await desk.setViewport({width: 1280, height: 720});
  const dprobe = q => desk.evaluate(q => Module.ccall('sortie_page_probe', 'string', ['string'], [q]), q);
  const dcentre = async p => {
    const [x, y, w, h] = (await dprobe('rect ' + p)).split(' ').map(Number);
    const [pw, ph] = (await dprobe('size')).split(' ').map(Number);
    return {x: (x + w / 2) * 1280 / pw, y: (ph - y - h / 2) * 720 / ph};
  };
  await desk.goto(url, {waitUntil: 'load'});
  await waitFor('the menu on a desktop', async () => (await desk.evaluate(() => window.Module && Module.sortieMarks && Module.sortieMarks.menu)), 60);
  // The mission first: PLAY shows an interstitial over everything for a while.
  await dprobe('mission 0');
  await waitFor('mission 0 on a desktop', async () => (await dprobe('shown Canvas/InstructionPenal/OK')) === 'yes', 20);
  const ok = await dcentre('Canvas/InstructionPenal/OK');
  await desk.mouse.click(ok.x, ok.y);
  await waitFor('the instructions to close', async () => (await dprobe('shown Canvas/InstructionPenal')) === 'no', 5).catch(() => false);
  const start = (await dprobe('player')).split(' ').map(Number);
  await desk.keyboard.down('KeyW');
  await new Promise(r => setTimeout(r, 800));
  await desk.keyboard.up('KeyW');
  const walked = (await dprobe('player')).split(' ').map(Number);
  check(Math.hypot(walked[0] - start[0], walked[2] - start[2]) > 0.5, 'W walks the player on a desktop');
  check((await dprobe('shown Canvas/Controls/Touch/Pad')) === 'no', 'the touch controls stay hidden for a mouse and keys');
  await desk.reload({waitUntil: 'load'});
  await waitFor('the menu again', async () => (await desk.evaluate(() => window.Module && Module.sortieMarks && Module.sortieMarks.menu)), 60);
  await waitFor('PLAY on a desktop', async () => (await dprobe('rect Canvas/MainPenal/Play')) !== 'none', 30);
  const p = await dcentre('Canvas/MainPenal/Play');
  await desk.mouse.click(p.x, p.y);
  check(await waitFor('the shop', async () => (await dprobe('shown Canvas/GunSelection')) === 'yes', 10).catch(() => false),
        'a mouse click on PLAY opens the weapon shop');
  await desk.close();
} catch (e) {
  check(false, 'the page test ran to its end', String(e && e.stack || e));
} finally {
  await browser.close();
  server.close();
}
for (const f of figures) console.log('figure: ' + f);
process.exit(failures ? 1 : 0);
