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
const only = process.argv.slice(5);
const GRAPH_KEYS = '{RET}{RET}?{RET}';
// The data list: a new x in the first pair, then the data save of the main file.
const SAVE_KEYS = '2{RET}{RIGHT}6{TAB}4{RET}{ESC}3{RET}{RET}{RET}';

function check(ok, message) {
  if (!ok) throw new Error(message);
}

// Runs the native ploxen headless on a copy of the two example files.
function nativeRun(keys) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ploxen-native-'));
  for (const f of ['KIKAN.DAT', 'KIKAN.cfg', 'REF.DAT', 'REF.cfg']) fs.copyFileSync(path.join(examples, f), path.join(dir, f));
  fs.mkdirSync(path.join(dir, 'snap'));
  const r = spawnSync(ploxen, ['KIKAN.DAT', 'REF.DAT'], {
    cwd: dir,
    env: { ...process.env, PLOXEN_DISPLAY: 'headless', PLOXEN_KEYS: keys, PLOXEN_SNAP: path.join(dir, 'snap') },
    timeout: 30000,
  });
  check(r.status === 3, `native ploxen ended with ${r.status}: ${r.stderr}`);
  return dir;
}

function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [path.join(__dirname, '../../web/serve.js'), webDir], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.once('data', d => resolve({ server, address: d.toString().trim() }));
    server.on('exit', code => reject(new Error('the server ended: ' + code)));
  });
}

// The canvas as RGBA, taken when the blink phase shows blinking text and the cursor.
async function canvasPixels(b) {
  await b.waitFor('lab.waiting && lab.phase === 1', 10000, 'the visible blink phase');
  const text = await b.evaluate(`(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 400).data;
    let s = '';
    for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
    return btoa(s);
  })()`);
  return Buffer.from(text, 'base64');
}

// The pixels that differ, outside the cursor's cell (which blinks on its own clock).
function differences(a, b, cursor) {
  const [column, row] = cursor;
  let count = 0, first = null;
  for (let y = 0; y < 400; ++y) {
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

const cases = {
  // #keys= brings up the graph with the fitted line, and the canvas is the
  // headless snapshot pixel for pixel. Also measures the first frame and the
  // idle CPU while the program waits.
  async graph(b, address, report) {
    const native = nativeRun(GRAPH_KEYS);
    const expected = readPng(path.join(native, 'snap/end.png'));
    const cursor = fs.readFileSync(path.join(native, 'snap/end.cursor'), 'utf8').trim().split(' ').map(Number);
    await b.navigate(`${address}?ploxen=KIKAN.DAT,REF.DAT&scale=1#keys=${encodeURIComponent(GRAPH_KEYS)}`);
    await b.waitFor(`lab.running === 'ploxen' && lab.waiting`, 20000, 'ploxen waiting for a key');
    const pixels = await canvasPixels(b);
    const diff = differences(pixels, expected.rgba, cursor);
    check(diff.count === 0, `${diff.count} pixels differ from the headless snapshot, first ${diff.first}`);
    // The fitted line: the graph before "?" is another picture.
    const before = nativeRun('{RET}{RET}');
    const unfitted = readPng(path.join(before, 'snap/end.png'));
    check(differences(pixels, unfitted.rgba, cursor).count > 100, 'the canvas shows no fitted line');
    const firstFrame = await b.evaluate('lab.firstFrameMs');
    report.push(`first frame ${firstFrame.toFixed(0)} ms after the start of the load (${JSON.stringify(await b.evaluate('lab.marks'))})`);
    check(firstFrame < 1000, `the first frame took ${firstFrame} ms`);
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
