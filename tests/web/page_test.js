// The page in a real browser: node tests/web/page_test.js WEB_DIR PLOXEN EXAMPLES [CASE...]
// WEB_DIR is the built page, PLOXEN the native ploxen, whose headless
// snapshots and files the page must match, EXAMPLES the example folder.
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser, readPng } = require('./Browser');

const [webDir, ploxen, examples] = process.argv.slice(2, 5).map(p => path.resolve(p));
const mentak = path.join(path.dirname(ploxen), 'mentak');
const only = process.argv.slice(5);
const GRAPH_KEYS = '{RET}{RET}?{RET}';
// The data list: a new x in the first pair, then the data save of the main file.
const SAVE_KEYS = '2{RET}{RIGHT}6{TAB}4{RET}{ESC}3{RET}{RET}{RET}';

function check(ok, message) {
  if (!ok) throw new Error(message);
}

// The lab folder of a first visit: the examples without the shell loop.
function exampleNames() {
  return fs.readdirSync(examples).filter(n => n !== 'lab.sh').sort();
}

// Runs a native program headless in a copy of the examples (some replaced:
// name -> file); the folder.
function nativeRun(program, args, keys, replaced = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ploxen-native-'));
  for (const f of exampleNames()) fs.copyFileSync(replaced[f] || path.join(examples, f), path.join(dir, f));
  const snap = fs.mkdtempSync(path.join(os.tmpdir(), 'ploxen-snap-'));
  const prefix = path.basename(program).toUpperCase();
  const r = spawnSync(program, args, {
    cwd: dir,
    env: { ...process.env, [prefix + '_DISPLAY']: 'headless', [prefix + '_KEYS']: keys, [prefix + '_SNAP']: snap },
    timeout: 30000,
  });
  check(r.status === 3, `native ${prefix} ended with ${r.status}: ${r.stderr}`);
  fs.renameSync(snap, path.join(dir, 'snap'));
  return dir;
}

function nativePloxen(keys) { return nativeRun(ploxen, ['KIKAN.DAT', 'REF.DAT'], keys); }

// The keys that take mentak's cursor from one name of the first visit's
// folder (from the first, "./") to another.
function toName(name, from = './') {
  const names = ['./', '../', ...exampleNames()];
  return '{RIGHT}'.repeat(names.indexOf(name) - names.indexOf(from));
}

function serve(dir = webDir, port = 0) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [path.join(__dirname, '../../web/serve.js'), dir, String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.once('data', d => resolve({ server, address: d.toString().trim() }));
    server.on('exit', code => reject(new Error('the server ended: ' + code)));
  });
}

// The canvas as RGBA, taken when the blink phase shows blinking text and the
// cursor (or nothing blinks: then the wait has no timer).
async function canvasPixels(b) {
  await b.waitFor('lab.waiting && (lab.phase === 1 || lab.steady)', 10000, 'the visible blink phase');
  const text = await b.evaluate(`(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 400).data;
    let s = '';
    for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
    return btoa(s);
  })()`);
  return Buffer.from(text, 'base64');
}

// A file of the page's folder (null when it has none).
async function folderFile(b, name) {
  const text = await b.evaluate(`(() => {
    const f = lab.files.get(${JSON.stringify(name)});
    if (!f) return null;
    let s = '';
    for (let i = 0; i < f.length; i += 8192) s += String.fromCharCode.apply(null, f.subarray(i, i + 8192));
    return btoa(s);
  })()`);
  return text === null ? null : Buffer.from(text, 'base64');
}

function readCursor(dir) {
  return fs.readFileSync(path.join(dir, 'snap/end.cursor'), 'utf8').trim().split(' ').map(Number);
}

// The pixels that differ, outside the cursor's cell (which blinks on its own
// clock), in the pixel lines from `top` to `bottom`.
function differences(a, b, cursor, top = 0, bottom = 400) {
  const [column, row] = cursor;
  let count = 0, first = null;
  for (let y = top; y < bottom; ++y) {
    for (let x = 0; x < 640; ++x) {
      const inCursor = x >= (column - 1) * 8 && x < column * 8 && y >= (row - 1) * 16 && y < row * 16;
      const o = (y * 640 + x) * 4;
      if (inCursor) continue;
      if (a[o] !== b[o] || a[o + 1] !== b[o + 1] || a[o + 2] !== b[o + 2]) {
        if (!first) first = `(${x},${y}) page ${a.slice(o, o + 3).join(',')} headless ${b.slice(o, o + 3).join(',')}`;
        ++count;
      }
    }
  }
  return { count, first };
}


// A phone or tablet: its size in CSS pixels, a touch screen, a mobile viewport.
async function device(b, width, height) {
  await b.page('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 3, mobile: true });
  await b.page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
}

// The keys of a key script, one by one ("{RET}x" is "{RET}", "x").
function scriptKeys(script) { return script.match(/\{[A-Z]+\}|./g) || []; }

// Taps the on-screen key of each key of `script` with a finger, one at a
// time: each after the program has taken the one before and waits again.
async function tapKeys(b, script) {
  for (const key of scriptKeys(script)) {
    const taps = await b.evaluate('lab.taps');
    const at = await b.evaluate(`(() => {
      const k = document.querySelector('#keys button[data-key="' + CSS.escape(${JSON.stringify(key)}) + '"]');
      if (!k) return null;
      k.scrollIntoView({ block: 'nearest' });
      const r = k.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    check(at, `no on-screen key ${key}`);
    const point = [{ x: at.x, y: at.y, id: 1 }];
    await b.page('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
    await b.page('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await b.waitFor(`lab.taps === ${taps + 1} && lab.waiting`, 20000, `the program after the tap on ${key}`);
  }
}

// Where the page's parts are on the screen, in CSS pixels.
function layout(b) {
  return b.evaluate(`(() => {
    const box = id => { const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top + scrollY, bottom: r.bottom + scrollY, width: r.width }; };
    const buttons = [...document.querySelectorAll('#keys button')].map(k => k.getBoundingClientRect());
    return { width: document.documentElement.clientWidth, height: innerHeight,
      scrollWidth: document.documentElement.scrollWidth, canvas: box('canvas'), keys: box('keys'),
      keysShown: document.body.classList.contains('keys'),
      buttonsRight: Math.max(...buttons.map(r => r.right)), buttonsLeft: Math.min(...buttons.map(r => r.left)),
      smallest: Math.min(...buttons.map(r => Math.min(r.width, r.height))) };
  })()`);
}

// The bytes of each of the page's resources that had arrived by its first frame.
function firstVisitBytes(b) {
  return b.evaluate(`(() => {
    const list = [performance.getEntriesByType('navigation')[0], ...performance.getEntriesByType('resource')]
      .filter(e => e.responseEnd <= lab.firstFrameMs);
    return list.map(e => ({ name: new URL(e.name).pathname.replace(/^.*\\//, '') || 'index.html', transfer: e.transferSize,
      encoded: e.encodedBodySize, decoded: e.decodedBodySize }));
  })()`);
}

function median(list) { const s = [...list].sort((x, y) => x - y); return s[s.length >> 1]; }

const cases = {

  // On a phone, by taps on the keys of the screen alone: mentak chooses
  // KIKAN.DAT and REF.DAT and runs ploxen, ploxen fits the graph (the canvas
  // is the headless snapshot of the same keys) and saves (the files are the
  // native ploxen's).
  async touchRoad(b, address) {
    await device(b, 390, 844);
    await b.navigate(address);
    await b.waitFor(`lab.running === 'mentak' && lab.waiting`, 20000, 'mentak');
    const shown = await layout(b);
    check(shown.keysShown, 'a touch screen shows no keys');
    check(shown.keys.top >= shown.canvas.bottom, `the keys (from ${shown.keys.top}) cover the canvas (to ${shown.canvas.bottom})`);
    check(shown.smallest >= 36, `a key is ${shown.smallest} CSS pixels: too small for a thumb`);
    await tapKeys(b, toName('KIKAN.DAT') + '{RET}' + toName('REF.DAT', 'KIKAN.DAT') + '{RET}');
    const taps = await b.evaluate('lab.taps');
    const space = await b.evaluate(`(() => { const r = document.querySelector('#keys button[data-key="{SPC}"]').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    await b.page('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...space, id: 1 }] });
    await b.page('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await b.waitFor(`lab.taps === ${taps + 1} && lab.running === 'ploxen' && lab.waiting`, 20000, 'ploxen from the batch line');
    await tapKeys(b, GRAPH_KEYS);
    const native = nativePloxen(GRAPH_KEYS);
    const diff = differences(await canvasPixels(b), readPng(path.join(native, 'snap/end.png')).rgba, readCursor(native));
    check(diff.count === 0, `the fitted graph by taps: ${diff.count} pixels differ from the headless snapshot, first ${diff.first}`);
    const saveKeys = GRAPH_KEYS + '{ESC}{ESC}' + SAVE_KEYS;
    await tapKeys(b, '{ESC}{ESC}' + SAVE_KEYS);
    await b.evaluate('lab.stored.then(() => true)');
    const saved = nativePloxen(saveKeys);
    for (const name of ['KIKAN.DAT', 'KIKAN.bak']) {
      const got = await folderFile(b, name);
      check(got && got.equals(fs.readFileSync(path.join(saved, name))), `${name} saved by taps differs from the native save`);
    }
    check(await b.evaluate(`document.getElementById('canvas').getBoundingClientRect().width`) === 390,
      'the canvas does not fill the phone\'s width');
    for (const d of [native, saved]) fs.rmSync(d, { recursive: true, force: true });
  },

  // Phones upright and sideways and a tablet: the page never scrolls
  // sideways, the canvas fills a narrow width and keeps a whole factor where
  // one fits, and the keys are all on the screen and never over the canvas.
  async screens(b, address) {
    const table = [
      // width, height, the canvas's width (null: as wide as fits beside the keys)
      [360, 640, 360], [640, 360, null], [390, 844, 390], [844, 390, null], [768, 1024, 640], [1024, 768, 640],
    ];
    // The keys the programs use, each as its key-script name.
    const needed = ['{ESC}', '{RET}', '{UP}', '{DOWN}', '{LEFT}', '{RIGHT}', '{ROLLUP}', '{ROLLDOWN}', '{HOME}', '{HELP}',
      '{INS}', '{DEL}', '{BS}', '{TAB}', '{SPC}', '{COPY}', '?', ...'0123456789', '.', '-', 'y', 'n'];
    for (const [width, height, canvasWidth] of table) {
      await device(b, width, height);
      await b.navigate(address + '?worker=0');
      await b.waitFor(`lab.running === 'mentak' && lab.waiting`, 20000, 'mentak');
      const s = await layout(b);
      const where = `${width} x ${height}`;
      check(s.scrollWidth <= s.width, `${where}: the page is ${s.scrollWidth} CSS pixels wide, the screen ${s.width}`);
      check(s.canvas.left >= 0 && s.canvas.right <= s.width, `${where}: the canvas is outside the screen`);
      check(s.buttonsLeft >= 0 && s.buttonsRight <= s.width, `${where}: a key is outside the screen`);
      const missing = await b.evaluate(`${JSON.stringify(needed)}.filter(k => ![...document.querySelectorAll('#keys button')]
        .some(b => b.dataset.key === k && b.getBoundingClientRect().width > 0))`);
      check(!missing.length, `${where}: no key on the screen for ${missing.join(' ')}`);
      const apart = s.keys.top >= s.canvas.bottom || s.keys.left >= s.canvas.right;
      check(apart, `${where}: the keys cover the canvas`);
      if (canvasWidth !== null) {
        check(s.canvas.width === canvasWidth, `${where}: the canvas is ${s.canvas.width} wide, not ${canvasWidth}`);
      } else {
        check(s.canvas.bottom <= s.height && s.keys.left >= s.canvas.right, `${where}: the canvas is not whole beside the keys`);
      }
    }
  },

  // The ended state: mentak's Esc ends the lab, the screen says so, and a
  // key, or a tap, starts it again. What a failed ploxen said stays while
  // mentak comes back, and goes when the lab starts again.
  async ended(b, address) {
    await b.navigate(`${address}?scale=1&worker=0#keys=${encodeURIComponent('{ESC}')}`);
    await b.waitFor(`lab.ended && document.body.classList.contains('ended')`, 20000, 'the ended state');
    check(/press a key or tap/.test(await b.evaluate(`document.getElementById('ended').innerText`)), 'the ended state says nothing');
    await b.key('x', 'KeyX', 88, 'x');
    await b.waitFor(`!lab.ended && lab.running === 'mentak' && lab.waiting && lab.exits.length === 1`, 20000, 'mentak after a key');
    // A faulty key script: ploxen says so and ends; the message stays while
    // mentak runs after it, and goes when the next program starts.
    await b.navigate(`${address}?ploxen=KIKAN.DAT&scale=1&worker=0#keys=${encodeURIComponent('{NOPE}')}`);
    await b.waitFor(`lab.running === 'mentak' && lab.waiting`, 20000, 'mentak after the faulty script');
    check(/#keys=/.test(await b.evaluate(`document.getElementById('log').textContent`)), 'the fault is not on the page');
    await b.key('Escape', 'Escape', 27);
    await b.waitFor(`lab.ended`, 20000, 'mentak to end');
    const overlay = await b.evaluate(`(() => { const r = document.getElementById('ended').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    await b.page('Input.dispatchMouseEvent', { type: 'mousePressed', ...overlay, button: 'left', clickCount: 1 });
    await b.page('Input.dispatchMouseEvent', { type: 'mouseReleased', ...overlay, button: 'left', clickCount: 1 });
    await b.waitFor(`!lab.ended && lab.running === 'mentak' && lab.waiting`, 20000, 'mentak after a click');
    check(await b.evaluate(`document.getElementById('log').textContent`) === '', 'the last run\'s messages stayed');
  },

  // A first visit: what arrives by the first frame is compressed and at most
  // 175 KB; the first frame is set beside an Emscripten hello page with the
  // same options (bench/web/hello.cpp), each loaded afresh a few times
  // side by side in this browser (both figures and their ratio are printed).
  async weight(b, address, report) {
    await b.page('Network.enable');
    await b.page('Network.setCacheDisabled', { cacheDisabled: true });
    const origin = new URL(address).origin;
    const fresh = () => b.page('Storage.clearDataForOrigin', { origin, storageTypes: 'all' });
    await fresh();
    await b.navigate(`${address}?worker=0`);
    await b.waitFor(`lab.firstFrameMs !== null && lab.running === 'mentak'`, 20000, 'the first frame');
    const list = await firstVisitBytes(b);
    const total = list.reduce((sum, e) => sum + e.transfer, 0);
    report.push(`first visit: ${total} bytes by the first frame (${list.map(e => `${e.name} ${e.transfer}`).join(', ')})`);
    check(total <= 175000, `the first visit transfers ${total} bytes by its first frame`);
    for (const e of list) {
      check(e.decoded < 1000 || /\.png$/.test(e.name) || e.encoded < e.decoded * 0.8, `${e.name} came uncompressed`);
    }
    check(list.some(e => e.name === 'tables.bin'), 'the first frame had no tables');
    check(!list.some(e => /^(ploxen\.(js|wasm)|glyphs-rare\.bin)$/.test(e.name)), 'the first frame waited for what it does not show');
    const page = [], hello = [];
    for (let i = 0; i < 5; ++i) {
      await fresh();
      await b.navigate(`${address}bench/hello.html`);
      hello.push(await b.waitFor('window.hello && hello.firstFrameMs', 20000, 'the hello page'));
      await fresh();
      await b.navigate(`${address}?worker=0`);
      page.push(await b.waitFor(`lab.firstFrameMs`, 20000, 'the first frame'));
    }
    report.push(`the page's steps on its last load (ms): ${JSON.stringify(await b.evaluate('lab.marks'))}`);
    const ratio = median(page) / median(hello);
    report.push(`first frame: page ${median(page).toFixed(0)} ms, hello ${median(hello).toFixed(0)} ms (medians of 5), ` +
      `ratio ${ratio.toFixed(2)}; page ${page.map(t => t.toFixed(0)).join(' ')}, hello ${hello.map(t => t.toFixed(0)).join(' ')}`);
    // The target is 1.5; the bound leaves room for a machine busy with other tests.
    check(ratio < 3, `the first frame is ${ratio.toFixed(2)} times the hello page's`);
  },

  // A screen that shows a character of JIS level 2 (whose glyphs come after
  // the first frame) waits for them: mentak's first frame, with such a
  // character in its note file, is the native one, and came after them.
  async rareGlyphs(b, address) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ploxen-rare-'));
    const note = path.join(work, 'MT_CMT.TXT');
    // 弌 (0x989F, the first of level 2) and 熙 (0xFA5C, an extension row).
    fs.writeFileSync(note, Buffer.concat([Buffer.from([0x98, 0x9f, 0xfa, 0x5c, 0x0d, 0x0a]),
      fs.readFileSync(path.join(examples, 'MT_CMT.TXT'))]));
    await b.navigate(`${address}?scale=1&worker=0`);
    await b.waitFor(`lab.running === 'mentak' && lab.waiting`, 20000, 'mentak');
    const { root } = await b.page('DOM.getDocument');
    const { nodeId } = await b.page('DOM.querySelector', { nodeId: root.nodeId, selector: '#picker' });
    await b.page('DOM.setFileInputFiles', { nodeId, files: [note] });
    await b.waitFor(`lab.files.get('MT_CMT.TXT')[0] === 0x98`, 10000, 'the note file');
    await b.evaluate('lab.stored.then(() => true)');
    await b.navigate(`${address}?scale=1&worker=0`);
    await b.waitFor(`lab.running === 'mentak' && lab.waiting`, 20000, 'mentak with the note');
    const native = nativeRun(mentak, [], '', { 'MT_CMT.TXT': note });
    const diff = differences(await canvasPixels(b), readPng(path.join(native, 'snap/end.png')).rgba, readCursor(native));
    check(diff.count === 0, `mentak with level 2 in its note: ${diff.count} pixels differ, first ${diff.first}`);
    const waited = await b.evaluate(`(() => {
      const e = performance.getEntriesByType('resource').find(r => /glyphs-rare\.bin$/.test(r.name));
      return e ? e.responseEnd <= lab.firstFrameMs : null; })()`);
    check(waited === true, `the first frame did not wait for the rare glyphs (${waited})`);
    fs.rmSync(work, { recursive: true, force: true });
    fs.rmSync(native, { recursive: true, force: true });
  },

  // The tables the page hands the programs are the native build's, entry for
  // entry: the pairs, the code of every code point, the glyph keys and every
  // glyph, the rare ones from their own file in their places.
  async tables(b, address) {
    await b.navigate(`${address}?scale=1&worker=0`);
    await b.waitFor(`lab.running === 'mentak' && lab.waiting`, 20000, 'mentak');
    const numbers = (text, from, to) => {
      const body = text.slice(text.indexOf(from), to ? text.indexOf(to) : undefined);
      return (body.slice(body.indexOf('{')).match(/0x[0-9A-F]+|\b\d+\b/g) || []).map(Number);
    };
    const generated = path.join(path.dirname(ploxen), 'generated');
    const cp932 = fs.readFileSync(path.join(generated, 'Cp932Tables.inc'), 'utf8');
    const glyphText = fs.readFileSync(path.join(generated, 'GlyphTable.inc'), 'utf8');
    const want = {
      pairs: numbers(cp932, 'kPairUnicode[', 'struct CodeOfUnicode'),
      codes: numbers(cp932, 'kCodeOfUnicode[]'),
      keys: numbers(glyphText, 'kGlyphKeys[]', 'kGlyphs[]'),
      glyphs: numbers(glyphText, 'kGlyphs[]'),  // 16 rows and the width of each
    };
    const got = JSON.parse(await b.evaluate(`(async () => {
      const t = await loadTables(), rare = await loadRareGlyphs();
      const u16 = a => Array.from(new Uint16Array(a.buffer.slice(a.byteOffset, a.byteOffset + a.length)));
      const glyphs = [];
      let common = 0, other = 0;
      for (const flag of t[3]) {
        const from = flag ? rare : t[4], at = (flag ? other++ : common++) * 34;
        glyphs.push(...u16(from.subarray(at, at + 32)), from[at + 32]);
      }
      return JSON.stringify({ pairs: u16(t[0]), codes: u16(t[1]),
        keys: Array.from(new Uint32Array(t[2].buffer.slice(t[2].byteOffset, t[2].byteOffset + t[2].length))), glyphs });
    })()`));
    for (const name of Object.keys(want)) {
      const w = want[name], g = got[name];
      check(w.length > 1000, `the native ${name} are missing`);
      const at = w.findIndex((v, i) => v !== g[i]);
      check(w.length === g.length && at < 0, `the page's ${name}: ${g.length} entries against ${w.length}, first difference at ${at}`);
    }
  },

  // web/serve.js sends the compressed form a request accepts, with its
  // Content-Encoding, and the file itself to one that accepts none.
  async serving(b, address) {
    const http = require('http');
    const get = (name, accept, etag) => new Promise((resolve, reject) => {
      const headers = accept === null ? {} : { 'Accept-Encoding': accept };
      if (etag) headers['If-None-Match'] = etag;
      http.get(address + name, { headers }, res => {
        const parts = [];
        res.on('data', d => parts.push(d));
        res.on('end', () => resolve({ status: res.statusCode, encoding: res.headers['content-encoding'] || null,
          type: res.headers['content-type'], etag: res.headers.etag, body: Buffer.concat(parts) }));
      }).on('error', reject);
    });
    const zlib = require('zlib');
    const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, null: x => x };
    const table = [
      // file, Accept-Encoding, the encoding sent
      ['mentak.wasm', 'gzip, deflate, br', 'br'],
      ['mentak.wasm', 'gzip', 'gzip'],
      ['mentak.wasm', 'br;q=0, gzip', 'gzip'],
      ['mentak.wasm', null, null],
      ['tables.bin', 'identity', null],
      ['index.html', 'br', 'br'],
      ['ploxen-48.png', 'br', null],  // no smaller form
    ];
    for (const [name, accept, encoding] of table) {
      const r = await get(name, accept);
      check(r.status === 200 && r.encoding === encoding, `${name} for "${accept}": ${r.status} ${r.encoding}, not ${encoding}`);
      check(decode[encoding](r.body).equals(fs.readFileSync(path.join(webDir, name))), `${name} for "${accept}" is not the file`);
    }
    const first = await get('mentak.wasm', 'br');
    check(first.type === 'application/wasm', 'the code is not sent as application/wasm');
    // What the browser has is not sent again; another form of it is.
    check((await get('mentak.wasm', 'br', first.etag)).status === 304, 'a file the browser has was sent again');
    const other = await get('mentak.wasm', 'gzip', first.etag);
    check(other.status === 200 && other.encoding === 'gzip', `the gzip form for the brotli form's ETag: ${other.status}`);
    for (const name of ['mentak.wasm.br', 'index.html.gz', '../../CMakeLists.txt', '%2e%2e/%2e%2e/CMakeLists.txt']) {
      const r = await get(name, 'br');
      check(r.status === 404 || r.status === 403, `${name}: ${r.status}`);
    }
  },

  // Once visited, the page works with no network: the server is stopped, the
  // page reloaded, ploxen saves, and the save is there after another reload.
  // A new build on the server replaces the kept one on the next visit.
  async offline(b) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ploxen-site-'));
    fs.cpSync(webDir, dir, { recursive: true });
    let { server, address } = await serve(dir);
    try {
      await b.navigate(`${address}?scale=1`);
      await b.waitFor(`lab.running === 'mentak' && lab.waiting && navigator.serviceWorker.controller !== null`,
        20000, 'the service worker');
      // Installable: a manifest without faults, standalone, with an icon large enough.
      const manifest = await b.page('Page.getAppManifest');
      check(!manifest.errors.length, `the manifest: ${JSON.stringify(manifest.errors)}`);
      const app = JSON.parse(manifest.data);
      check(app.display === 'standalone' && app.icons.some(i => i.sizes === '512x512'), 'the manifest is not an installable app\'s');
      for (const icon of app.icons) {
        const png = readPng(path.join(dir, icon.src));
        check(`${png.width}x${png.height}` === icon.sizes, `${icon.src} is ${png.width} x ${png.height}, not ${icon.sizes}`);
      }
      const version = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').match(/VERSION = '([0-9a-f]+)'/)[1];
      check(await b.evaluate(`caches.keys().then(k => JSON.stringify(k))`) === JSON.stringify(['ploxen-' + version]),
        'the page is not kept under its version');
      server.kill();
      await new Promise(r => server.once('exit', r));
      await b.navigate(`${address}?ploxen=KIKAN.DAT,REF.DAT&scale=1#keys=${encodeURIComponent(SAVE_KEYS)}`);
      await b.waitFor(`lab.running === 'ploxen' && lab.waiting`, 20000, 'ploxen with no network');
      await b.evaluate('lab.stored.then(() => true)');
      await b.navigate(`${address}?scale=1`);
      await b.waitFor(`lab.running === 'mentak' && lab.waiting`, 20000, 'mentak after the reload with no network');
      const native = nativePloxen(SAVE_KEYS);
      const got = await folderFile(b, 'KIKAN.DAT');
      check(got && got.equals(fs.readFileSync(path.join(native, 'KIKAN.DAT'))), 'the save made offline did not stay');
      fs.rmSync(native, { recursive: true, force: true });
      // A new build: another lab.js and the service worker that names it.
      fs.appendFileSync(path.join(dir, 'lab.js'), '\nwindow.newBuild = true;\n');
      const sw = path.join(dir, 'sw.js');
      fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(version, 'next' + version));
      for (const f of ['lab.js', 'sw.js']) for (const ext of ['.br', '.gz']) fs.rmSync(path.join(dir, f + ext), { force: true });
      ({ server } = await serve(dir, new URL(address).port));
      await b.navigate(`${address}?scale=1`);
      await b.waitFor(`window.newBuild === true && lab.running === 'mentak' && lab.waiting`, 20000, 'the new build');
      check(await b.evaluate(`caches.keys().then(k => JSON.stringify(k))`) === JSON.stringify(['ploxen-next' + version]),
        'the cache of the build before stayed');
      check(await folderFile(b, 'KIKAN.DAT').then(f => f && f.equals(got)), 'the new build lost the lab folder');
    } finally {
      server.kill();
    }
    fs.rmSync(dir, { recursive: true, force: true });
  },
  // #keys= brings up the graph with the fitted line, and the canvas is the
  // headless snapshot pixel for pixel. Also measures the first frame and the
  // idle CPU while the program waits.
  async graph(b, address, report) {
    const native = nativePloxen(GRAPH_KEYS);
    const expected = readPng(path.join(native, 'snap/end.png'));
    const cursor = readCursor(native);
    await b.navigate(`${address}?ploxen=KIKAN.DAT,REF.DAT&scale=1#keys=${encodeURIComponent(GRAPH_KEYS)}`);
    await b.waitFor(`lab.running === 'ploxen' && lab.waiting`, 20000, 'ploxen waiting for a key');
    const pixels = await canvasPixels(b);
    const diff = differences(pixels, expected.rgba, cursor);
    check(diff.count === 0, `${diff.count} pixels differ from the headless snapshot, first ${diff.first}`);
    // The fitted line: the graph before "?" is another picture.
    const before = nativePloxen('{RET}{RET}');
    const unfitted = readPng(path.join(before, 'snap/end.png'));
    check(differences(pixels, unfitted.rgba, cursor).count > 100, 'the canvas shows no fitted line');
    const firstFrame = await b.evaluate('lab.firstFrameMs');
    report.push(`first frame ${firstFrame.toFixed(0)} ms after the start of the load (${JSON.stringify(await b.evaluate('lab.marks'))})`);
    // Within a second on an idle machine (the figure is printed); the bound
    // here leaves room for a machine busy with the other tests.
    check(firstFrame < 3000, `the first frame took ${firstFrame} ms`);
    // Idle: the browser's CPU time over a few seconds of waiting, once the
    // browser's own work after a load (compiling the program's code) is done:
    // while the cursor blinks, and once it has stopped blinking.
    const idle = async (label, seconds) => {
      const cpu0 = b.cpuSeconds(), t0 = Date.now();
      await new Promise(r => setTimeout(r, seconds * 1000));
      const cpu1 = b.cpuSeconds(), wall = (Date.now() - t0) / 1000;
      const share = kind => ((cpu1[kind] || 0) - (cpu0[kind] || 0)) / wall;
      const page = share('renderer') + share('gpu-process');
      const all = Object.keys(cpu1).reduce((sum, k) => sum + share(k), 0);
      report.push(`idle CPU ${label}: page (renderer and GPU processes) ${(page * 100).toFixed(2)} %, ` +
        `whole browser ${(all * 100).toFixed(2)} %`);
      return page;
    };
    await new Promise(r => setTimeout(r, 2000));
    await idle('while the cursor blinks', 5);
    await b.waitFor('lab.waiting && lab.steady', 15000, 'the blinking to stop');
    const page = await idle('waiting, the blinking stopped', 8);
    check(page < 0.02, `idle CPU of the page ${(page * 100).toFixed(2)} %`);
    for (const d of [native, before]) fs.rmSync(d, { recursive: true, force: true });
  },

  // Saving in the page writes the file and its backup into the browser's
  // folder, byte for byte as the native ploxen writes them, and a new visit
  // still has both.
  async save(b, address) {
    const native = nativePloxen(SAVE_KEYS);
    await b.navigate(`${address}?ploxen=KIKAN.DAT,REF.DAT&scale=1#keys=${encodeURIComponent(SAVE_KEYS)}`);
    await b.waitFor(`lab.running === 'ploxen' && lab.waiting`, 20000, 'ploxen after the save');
    await b.evaluate('lab.stored.then(() => true)');
    await b.navigate(`${address}?scale=1`);
    await b.waitFor(`lab.running === 'mentak' && lab.waiting`, 20000, 'mentak after the reload');
    for (const name of ['KIKAN.DAT', 'KIKAN.bak']) {
      const got = await folderFile(b, name);
      check(got && got.equals(fs.readFileSync(path.join(native, name))), `${name} differs from what the native ploxen saved`);
    }
    check(!fs.readFileSync(path.join(native, 'KIKAN.DAT')).equals(fs.readFileSync(path.join(examples, 'KIKAN.DAT'))),
      'the save changed nothing');
    fs.rmSync(native, { recursive: true, force: true });
  },

  // The loop: mentak's space runs ploxen on the batch line, ploxen's screen
  // is the native one, and when ploxen ends (keys typed in the browser)
  // mentak comes back.
  async loop(b, address) {
    const keys = toName('KIKAN.DAT') + '{RET}' + toName('REF.DAT', 'KIKAN.DAT') + '{RET}{SPC}';
    await b.navigate(`${address}?scale=1#keys=${encodeURIComponent(keys)}`);
    await b.waitFor(`lab.running === 'ploxen' && lab.waiting`, 20000, 'ploxen from the batch line');
    const batch = await b.evaluate(`new TextDecoder().decode(lab.files.get('MT_.BAT'))`);
    check(batch === 'ploxen KIKAN.DAT REF.DAT\n', `the batch line is ${JSON.stringify(batch)}`);
    const native = nativePloxen('');
    const diff = differences(await canvasPixels(b), readPng(path.join(native, 'snap/end.png')).rgba, readCursor(native));
    check(diff.count === 0, `ploxen's first screen: ${diff.count} pixels differ, first ${diff.first}`);
    // The last item of the main menu ends ploxen.
    await b.key('7', 'Digit7', 55, '7');
    await b.key('Enter', 'Enter', 13, '\r');
    await b.waitFor(`lab.running === 'mentak' && lab.waiting && lab.exits.length === 2`, 20000, 'mentak again');
    const exits = await b.evaluate('JSON.stringify(lab.exits)');
    check(exits === '[["mentak",0],["ploxen",0]]', `the runs ended ${exits}`);
    fs.rmSync(native, { recursive: true, force: true });
  },

  // mentak's E in the browser: the file is downloaded, row 17 says so (the
  // rest of the screen is the native mentak's), and an upload replaces it.
  async edit(b, address) {
    const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'ploxen-downloads-'));
    await b.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    const keys = toName('KIKAN.DAT');
    await b.navigate(`${address}?scale=1#keys=${encodeURIComponent(keys + 'E')}`);
    await b.waitFor(`lab.running === 'mentak' && lab.waiting && /upload/.test(document.getElementById('note').textContent)`,
      20000, 'the offer to upload');
    const native = nativeRun(mentak, [], keys);
    const pixels = await canvasPixels(b);
    const expected = readPng(path.join(native, 'snap/end.png')).rgba;
    const cursor = readCursor(native);
    const above = differences(pixels, expected, cursor, 0, 16 * 16), below = differences(pixels, expected, cursor, 17 * 16, 400);
    check(above.count + below.count === 0, `mentak's screen beside row 17: first ${above.first || below.first}`);
    check(differences(pixels, expected, cursor, 16 * 16, 17 * 16).count > 50, 'row 17 says nothing');
    const downloaded = path.join(downloads, 'KIKAN.DAT');
    const deadline = Date.now() + 10000;
    while (!fs.existsSync(downloaded) && Date.now() < deadline) await new Promise(r => setTimeout(r, 50));
    check(fs.existsSync(downloaded) && fs.readFileSync(downloaded).equals(fs.readFileSync(path.join(examples, 'KIKAN.DAT'))),
      'KIKAN.DAT was not downloaded as it is');
    // The upload, under another name, replaces the offered file.
    const mine = path.join(downloads, 'mine.DAT');
    fs.writeFileSync(mine, 'changed\r\n');
    const { root } = await b.page('DOM.getDocument');
    const { nodeId } = await b.page('DOM.querySelector', { nodeId: root.nodeId, selector: '#picker' });
    await b.page('DOM.setFileInputFiles', { nodeId, files: [mine] });
    await b.waitFor(`(() => { const f = lab.files.get('KIKAN.DAT'); return f && new TextDecoder().decode(f) === 'changed\\r\\n'; })()`,
      10000, 'the uploaded KIKAN.DAT');
    check(!(await b.evaluate(`lab.files.has('mine.DAT')`)), 'the upload kept its own name');
    // mentak's next key wait hands its folder back: the upload stays.
    await b.key('ArrowRight', 'ArrowRight', 39);
    await b.waitFor(`lab.waiting && lab.running === 'mentak'`, 10000, 'mentak after a key');
    await b.evaluate('lab.stored.then(() => true)');
    check(await b.evaluate(`new TextDecoder().decode(lab.files.get('KIKAN.DAT')) === 'changed\\r\\n'`),
      'the next key wait undid the upload');
    fs.rmSync(downloads, { recursive: true, force: true });
    fs.rmSync(native, { recursive: true, force: true });
  },

  // The hard copy (here switched on by a settings file added to the folder)
  // is written into the folder and shows what the native one shows.
  async hardCopy(b, address) {
    await b.navigate(`${address}?scale=1`);
    await b.waitFor(`lab.running === 'mentak' && lab.waiting`, 20000, 'mentak');
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ploxen-copy-'));
    const settings = path.join(work, 'KIKAN.cfg');
    fs.writeFileSync(settings, fs.readFileSync(path.join(examples, 'KIKAN.cfg'), 'latin1').replace('ghcopy=0\r\n', 'ghcopy=1\r\n'), 'latin1');
    const { root } = await b.page('DOM.getDocument');
    const { nodeId } = await b.page('DOM.querySelector', { nodeId: root.nodeId, selector: '#picker' });
    await b.page('DOM.setFileInputFiles', { nodeId, files: [settings] });
    await b.waitFor(`/ghcopy=1/.test(new TextDecoder().decode(lab.files.get('KIKAN.cfg')))`, 10000, 'the added KIKAN.cfg');
    await b.evaluate('lab.stored.then(() => true)');
    await b.navigate(`${address}?ploxen=KIKAN.DAT,REF.DAT&scale=1#keys=${encodeURIComponent('{RET}{COPY}')}`);
    await b.waitFor(`lab.running === 'ploxen' && lab.waiting && [...lab.files.keys()].some(n => /^ploxen-.*\\.png$/.test(n))`,
      20000, 'the hard copy in the folder');
    const name = await b.evaluate(`[...lab.files.keys()].find(n => /^ploxen-.*\\.png$/.test(n))`);
    const copy = path.join(work, 'page.png');
    fs.writeFileSync(copy, await folderFile(b, name));
    check(await b.evaluate('lab.beeps') === 1, 'the hard copy did not beep once');
    const native = nativeRun(ploxen, ['KIKAN.DAT', 'REF.DAT'], '{RET}{COPY}', { 'KIKAN.cfg': settings });
    const nativeCopy = fs.readdirSync(native).find(n => /^ploxen-.*\.png$/.test(n));
    check(nativeCopy, 'the native ploxen wrote no hard copy');
    const got = readPng(copy), want = readPng(path.join(native, nativeCopy));
    check(got.width === 640 && got.height === 400 && got.rgba.equals(want.rgba), 'the hard copy differs from the native one');
    fs.rmSync(work, { recursive: true, force: true });
    fs.rmSync(native, { recursive: true, force: true });
  },

  // Typed text reaches the program as CP932 (here the input method's path:
  // text inserted into the page), and a character CP932 lacks is refused
  // with the bell.
  async typing(b, address) {
    await b.navigate(`${address}?ploxen=KIKAN.DAT,REF.DAT&scale=1`);
    await b.waitFor(`lab.running === 'ploxen' && lab.waiting`, 20000, 'ploxen');
    const cases = [[0x41, 0x41], [0x3042, 0x82a0], [0xff5e, 0x8160], [0xff0d, 0x817c], [0xff71, 0xb1],
      [0x8868, 0x955c], [0x20ac, 0]];
    for (const [cp, code] of cases) {
      const got = await b.evaluate(`lab.cp932(${cp})`);
      check(got === code, `U+${cp.toString(16)} types ${got.toString(16)}, not ${code.toString(16)}`);
    }
    await b.page('Input.insertText', { text: '€' });
    await b.waitFor('lab.beeps === 1', 5000, 'the bell for the euro sign');
    // The same through the input method: composed, then committed.
    await b.page('Input.imeSetComposition', { text: '€', selectionStart: 1, selectionEnd: 1 });
    await b.page('Input.insertText', { text: '€' });
    await b.waitFor('lab.beeps === 2', 5000, 'the bell for the composed euro sign');
    // The last item of the main menu, typed as text, then Return: ploxen ends.
    await b.page('Input.insertText', { text: '7' });
    await b.key('Enter', 'Enter', 13, '\r');
    await b.waitFor(`lab.exits.length === 1`, 10000, 'ploxen to end');
    const exits = await b.evaluate('JSON.stringify(lab.exits)');
    check(exits === '[["ploxen",0]]', `ploxen ended ${exits}`);
    check(await b.evaluate('lab.beeps') === 2, 'a composed character was typed twice');
  },
};

async function main() {
  const { server, address } = await serve();
  const report = [];
  let failed = 0;
  try {
    for (const [name, run] of Object.entries(cases)) {
      if (only.length && !only.includes(name)) continue;
      const b = await Browser.launch();
      try {
        await run(b, address, report);
        console.log(`ok ${name}`);
      } catch (e) {
        ++failed;
        console.log(`FAILED ${name}: ${e.message}\n${b.console.join('\n')}`);
      } finally {
        await b.close();
      }
    }
  } finally {
    server.kill();
  }
  for (const line of report) console.log(line);
  process.exit(failed ? 1 : 0);
}

main().catch(e => { console.error(e); process.exit(1); });
