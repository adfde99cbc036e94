// The lab loop in one page: mentak lists the lab folder, its batch line runs
// ploxen, and mentak comes back when ploxen ends, as examples/lab.sh does.
// The folder lives in the browser (IndexedDB); each run of a program gets a
// copy of it in its own file system, and what the program writes comes back
// at every key wait and at its end.
'use strict';

const SCAN_NONE = 0xff;
const SPECIAL_KEYS = {
  Escape: [0x00, 0x1b], Enter: [0x1c, 0x0d], Tab: [0x0f, 0x09], Backspace: [0x0e, 0x08],
  ' ': [0x34, 0x20], PageDown: [0x36, 0], PageUp: [0x37, 0], Insert: [0x38, 0], Delete: [0x39, 0],
  ArrowUp: [0x3a, 0], ArrowLeft: [0x3b, 0], ArrowRight: [0x3c, 0], ArrowDown: [0x3d, 0],
  Home: [0x3e, 0], End: [0x3f, 0], F1: [0x3f, 0], F12: [0x61, 0], PrintScreen: [0x61, 0],
};
const LAB = '/lab';
const VISITED = 'ploxen-lab-visited';  // localStorage: the folder is in IndexedDB

const params = new URLSearchParams(location.search);
const canvas = document.getElementById('canvas');
const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
const image = context.createImageData(640, 400);
const ime = document.getElementById('ime');

// What the tests and the page's own parts read.
const lab = {
  files: new Map(),       // name -> Uint8Array: the lab folder
  stored: null,           // settles when the folder's last change is in IndexedDB
  frames: 0,              // frames shown
  firstFrameMs: null,     // from the start of the page's load
  phase: 1,               // the blink phase of what the canvas shows (1: visible)
  waiting: false,         // the program waits for a key of the page
  steady: false,          // ... and nothing blinks: the wait has no timer
  running: null,          // 'ploxen' / 'mentak'
  exits: [],              // [program, status] of the runs that ended
  marks: {},              // milliseconds from the start of the load to each step
  beeps: 0,               // beeps asked for
  taps: 0,                // taps on the keys of the screen
  ended: false,           // mentak has ended; a key or tap starts the lab again
  // The CP932 code typed text becomes (0: refused), by the running program's table.
  cp932: codePoint => current ? current._web_cp932(codePoint) : -1,
};
// The browser's storage is opened after the first frame (opening it costs
// the first visit some milliseconds), or after a second if none comes.
let storageMayStart;
lab.stored = new Promise(resolve => {
  storageMayStart = resolve;
  setTimeout(resolve, 1000);
});
function mark(step) { lab.marks[step] = Math.round(performance.now()); }
mark('script');
window.lab = lab;

// ---- the folder in IndexedDB ----

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

let dbPromise = null;
function db() {
  if (!dbPromise) {
    const open = indexedDB.open('ploxen-lab', 1);
    open.onupgradeneeded = () => {
      open.result.createObjectStore('files');
    };
    dbPromise = request(open);
  }
  return dbPromise;
}

async function store(name, mode) {
  return (await db()).transaction(name, mode).objectStore(name);
}

// Queued one after another, so the last write of a name is the one kept.
function persist(change) {
  lab.stored = lab.stored.then(change).catch(e => note('The browser did not keep the lab folder: ' + e));
}

function putFile(name, bytes) {
  lab.files.set(name, bytes);
  persist(async () => request((await store('files', 'readwrite')).put(bytes, name)));
}

function deleteFile(name) {
  lab.files.delete(name);
  persist(async () => request((await store('files', 'readwrite')).delete(name)));
}

// A first visit starts at once on the examples, without waiting for the
// browser to create the page's database (a few hundred milliseconds). An
// empty folder, as after the browser cleared the page's data, starts from the
// examples again.
async function loadFolder() {
  if (!localStorage.getItem(VISITED)) {
    await seedFromExamples();
    persist(async () => localStorage.setItem(VISITED, '1'));
    return;
  }
  const files = await store('files', 'readonly');
  const [names, contents] = await Promise.all([request(files.getAllKeys()), request(files.getAll())]);
  names.forEach((n, i) => lab.files.set(n, contents[i]));
  if (!lab.files.size) await seedFromExamples();
}

// The first visit's folder: the examples, in one file (web/tools/webgen's
// bundle: per file a 2-byte name length, the name, a 4-byte size, the bytes).
async function seedFromExamples() {
  const bundle = new Uint8Array(await fetchBytes('examples.bin'));
  mark('examples fetched');
  const view = new DataView(bundle.buffer);
  for (let at = 0; at + 2 <= bundle.length;) {
    const nameLength = view.getUint16(at, true);
    const name = new TextDecoder().decode(bundle.subarray(at + 2, at + 2 + nameLength));
    const size = view.getUint32(at + 2 + nameLength, true);
    const start = at + 6 + nameLength;
    putFile(name, bundle.slice(start, start + size));
    at = start + size;
  }
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// The program's folder back into the page's: new and changed files, and
// those the program removed or renamed away (its backups are made by rename).
function syncFrom(FS) {
  let changed = false;
  const seen = new Set();
  for (const name of FS.readdir(LAB)) {
    const path = LAB + '/' + name;
    if (name === '.' || name === '..' || !FS.isFile(FS.stat(path).mode)) continue;
    seen.add(name);
    const bytes = FS.readFile(path);
    const old = lab.files.get(name);
    if (!old || !sameBytes(old, bytes)) putFile(name, bytes), changed = true;
  }
  for (const name of [...lab.files.keys()]) if (!seen.has(name)) deleteFile(name), changed = true;
  if (changed) showFiles();
}

// ---- the panel ----

function note(text) { document.getElementById('note').textContent = text; }
function clearLog() { document.getElementById('log').textContent = ''; }
function log(text) { document.getElementById('log').textContent += text + '\n'; }

function download(name) {
  const url = URL.createObjectURL(new Blob([lab.files.get(name)]));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function showFiles() {
  const list = document.getElementById('files');
  list.textContent = '';
  for (const name of [...lab.files.keys()].sort()) {
    const item = document.createElement('li');
    const a = document.createElement('a');
    a.href = '#';
    a.textContent = name;
    a.onclick = e => { e.preventDefault(); download(name); canvas.focus(); };
    item.appendChild(a);
    list.appendChild(item);
  }
}

// A file the user brings in: into the folder, and into the running
// program's copy, so that its next look at the folder keeps it.
async function addFiles(fileList, onlyName) {
  for (const f of fileList) {
    const name = onlyName || f.name;
    const bytes = new Uint8Array(await f.arrayBuffer());
    putFile(name, bytes);
    if (current) current.FS.writeFile(LAB + '/' + name, bytes);
  }
  showFiles();
  canvas.focus();
}

const picker = document.getElementById('picker');
let pickFor = null;  // the name an upload replaces (mentak's E), or null
document.getElementById('add').onclick = () => { pickFor = null; picker.click(); };
picker.onchange = () => {
  if (picker.files.length) addFiles(pickFor ? [picker.files[0]] : picker.files, pickFor);
  if (pickFor) note('');
  pickFor = null;
  picker.value = '';
};
document.getElementById('reset').onclick = async () => {
  if (!confirm('Replace the lab folder with the examples? Your files in it are lost.')) return;
  for (const name of [...lab.files.keys()]) deleteFile(name);
  await seedFromExamples();
  location.reload();
};
document.body.addEventListener('dragover', e => { e.preventDefault(); document.body.classList.add('drop'); });
document.body.addEventListener('dragleave', () => document.body.classList.remove('drop'));
document.body.addEventListener('drop', e => {
  e.preventDefault();
  document.body.classList.remove('drop');
  addFiles(e.dataTransfer.files, null);
});

// The page cannot ask ploxen whether its data is saved: while it runs,
// leaving the page asks first, as closing its window never drops changes
// silently.
addEventListener('beforeunload', e => {
  if (lab.running !== 'ploxen') return;
  e.preventDefault();
  e.returnValue = '';
});

// ---- the screen ----

// A whole factor where one fits (the pixels stay sharp); a screen narrower
// than the canvas gets it at the width it has, never wider.
function fitCanvas() {
  const asked = parseInt(params.get('scale'), 10);
  const keysShown = document.body.classList.contains('keys');
  const width = document.documentElement.clientWidth, height = innerHeight;
  // A wide and short screen (a phone held sideways) has the keys beside the
  // canvas, so that they never cover the rows being worked on.
  const beside = keysShown && width > height && width >= 560;
  document.body.classList.toggle('beside', beside);
  const roomX = width - (beside ? 258 : 0) - (width >= 656 ? 16 : 0);
  const roomY = height - (keysShown && !beside ? 0 : 16);
  const fitX = roomX / 640, fitY = roomY / 400;
  let scale;
  if (asked > 0) {
    scale = asked;
  } else if (beside) {
    // Beside the keys the canvas fits the height too.
    const fit = Math.min(fitX, fitY);
    scale = fit >= 1 ? Math.floor(fit) : fit;
  } else if (fitX < 1) {
    scale = fitX;  // fills the width; the keys, if shown, come below
  } else {
    scale = Math.max(1, Math.floor(keysShown ? fitX : Math.min(fitX, fitY)));
  }
  const cssWidth = Math.floor(640 * scale);
  canvas.style.width = cssWidth + 'px';
  canvas.style.height = Math.floor(cssWidth * 400 / 640) + 'px';
  lab.scale = scale;
}
if (params.get('scale') === '1') document.body.classList.add('bare');
addEventListener('resize', fitCanvas);

let audio = null;
function beep() {
  ++lab.beeps;
  try {
    audio = audio || new AudioContext();
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 2000;
    gain.gain.value = 0.1;
    tone.connect(gain).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.03);
  } catch (e) {
    // No audio in this browser: the beep is silent, as on a machine without a speaker.
  }
}

// ---- keys ----

const keys = [];       // scan << 8 | ch
let keyWaiter = null;  // resolves the program's key wait

function pushKey(code) {
  if (keyWaiter) {
    const wake = keyWaiter;
    keyWaiter = null;
    lab.waiting = false;
    wake(code);
  } else {
    keys.push(code);
  }
}

// Typed text as CP932 bytes, a two-byte character as two key reads; the bell
// for a character CP932 lacks.
function typeText(text) {
  if (!current) return;
  for (const ch of text) {
    const code = current._web_cp932(ch.codePointAt(0));
    if (!code) {
      beep();
    } else if (code > 0xff) {
      pushKey(SCAN_NONE << 8 | code >> 8);
      pushKey(SCAN_NONE << 8 | code & 0xff);
    } else {
      pushKey(SCAN_NONE << 8 | code);
    }
  }
}

document.addEventListener('keydown', e => {
  if (e.target === picker) return;
  if (endedAndRestarted()) {
    e.preventDefault();
    return;
  }
  if (!current) return;
  if (e.isComposing || e.keyCode === 229) return;  // the input method's keys
  const special = SPECIAL_KEYS[e.key];
  if (special && !e.altKey && !e.metaKey) {
    pushKey(special[0] << 8 | special[1]);
  } else if (e.ctrlKey && !e.altKey && !e.metaKey && /^[a-zA-Z[\\\]]$/.test(e.key)) {
    pushKey(SCAN_NONE << 8 | (e.key.toUpperCase().charCodeAt(0) - 0x40));
  } else if ([...e.key].length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
    typeText(e.key);
  } else {
    return;
  }
  e.preventDefault();
  audio && audio.resume && audio.resume();
});
ime.addEventListener('compositionend', e => { typeText(e.data || ''); ime.value = ''; });
ime.addEventListener('input', e => {
  if (e.isComposing) return;
  typeText(ime.value);
  ime.value = '';
});
// On a touch screen a tap on the canvas leaves the device keyboard closed;
// the "Type text" button opens it.
canvas.addEventListener('mousedown', e => {
  e.preventDefault();
  if (endedAndRestarted() || !touch) ime.focus();
});
canvas.addEventListener('focus', () => ime.focus());

// ---- the keys on the screen ----

// Each button's data-key is a key as key scripts write it; a tap types the
// keyboard's key of the same meaning, through the same path.
const SCRIPT_KEYS = {
  '{ESC}': 'Escape', '{RET}': 'Enter', '{TAB}': 'Tab', '{BS}': 'Backspace', '{SPC}': ' ',
  '{ROLLUP}': 'PageDown', '{ROLLDOWN}': 'PageUp', '{INS}': 'Insert', '{DEL}': 'Delete',
  '{UP}': 'ArrowUp', '{DOWN}': 'ArrowDown', '{LEFT}': 'ArrowLeft', '{RIGHT}': 'ArrowRight',
  '{HOME}': 'Home', '{HELP}': 'End', '{COPY}': 'F12',
};

function tapKey(name) {
  ++lab.taps;
  if (endedAndRestarted()) return;
  if (!current) return;
  const special = SPECIAL_KEYS[SCRIPT_KEYS[name]];
  if (special) pushKey(special[0] << 8 | special[1]);
  else if ([...name].length === 1) typeText(name);
  audio && audio.resume && audio.resume();
}

// The first row follows the program shown: its own keys, named for what
// they do there.
const CONTEXT_KEYS = {
  mentak: [['{RET}', '選択 choose'], ['{SPC}', '実行 run'], ['E', 'E 編集 edit'], ['{ESC}', '終了 quit']],
  ploxen: [['{RET}', '決定 enter'], ['?', '? 当てはめ fit'], ['{ESC}', '戻る back']],
};
function showContextKeys(program) {
  const row = document.getElementById('context');
  row.textContent = '';
  for (const [key, label] of CONTEXT_KEYS[program] || []) {
    const b = document.createElement('button');
    b.dataset.key = key;
    b.textContent = label;
    row.appendChild(b);
  }
}

const keyPane = document.getElementById('keys');
// Taps do not move the focus: a device keyboard that is open stays open.
keyPane.addEventListener('mousedown', e => e.preventDefault());
keyPane.addEventListener('click', e => {
  const b = e.target.closest('button[data-key]');
  if (b) tapKey(b.dataset.key);
});

const touch = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
function showKeys(on) {
  document.body.classList.toggle('keys', on);
  document.getElementById('show-keys').setAttribute('aria-pressed', String(on));
  fitCanvas();
}
document.getElementById('show-keys').onclick = () => showKeys(!document.body.classList.contains('keys'));
// Text fields, Japanese above all, come from the device's own keyboard and
// its input method.
document.getElementById('type').onclick = () => ime.focus();
showKeys(params.get('keys') !== null ? params.get('keys') !== '0' : touch);

// ---- running the programs ----

let current = null;  // the module of the running program
let pendingScript = decodeURIComponent(
  (location.hash.match(/(?:^#|&)keys=([^&]*)/) || [])[1] || '');

// A program's script; the page's head starts mentak's at once.
function loadScript(src, factory) {
  return new Promise((resolve, reject) => {
    const early = document.querySelector(`script[src="${src}"]`);
    if (early && window[factory]) {
      resolve();
      return;
    }
    if (early && early.dataset.failed) {
      reject(new Error('cannot load ' + src));
      return;
    }
    if (early) {
      early.addEventListener('load', resolve);
      early.addEventListener('error', () => reject(new Error('cannot load ' + src)));
      return;
    }
    const s = document.createElement('script');
    s.src = src;
    s.onload = () => { mark(src); resolve(); };
    s.onerror = () => reject(new Error('cannot load ' + src));
    document.head.appendChild(s);
  });
}

function fetchBytes(url) {
  return fetch(url).then(r => {
    if (!r.ok) throw new Error('cannot load ' + url);
    return r.arrayBuffer();
  });
}

// A program's two files, fetched once and side by side (the first one
// while the folder still loads, for a quick first frame).
const programFiles = {};
function factoryName(program) { return program === 'ploxen' ? 'createPloxen' : 'createMentak'; }

// The code is compiled as it arrives, once: each run of the program only
// instantiates it.
function compileProgram(url) {
  const fetched = fetch(url).then(r => {
    if (!r.ok) throw new Error('cannot load ' + url);
    return r;
  });
  if (WebAssembly.compileStreaming) {
    return fetched.then(r => WebAssembly.compileStreaming(r.clone()).catch(
      () => r.arrayBuffer().then(b => WebAssembly.compile(b))));
  }
  return fetched.then(r => r.arrayBuffer()).then(b => WebAssembly.compile(b));
}
function loadProgram(program) {
  if (!programFiles[program]) {
    programFiles[program] = Promise.all([loadScript(program + '.js', factoryName(program)), compileProgram(program + '.wasm')]);
  }
  return programFiles[program];
}

// The programs' CP932 and glyph tables (web/tools' tables.bin): a tag, the
// number of sections, their sizes, the sections. One fetch serves both
// programs; the rare glyphs (glyphs-rare.bin) come after the first frame.
function sections(bytes, tag) {
  const data = new Uint8Array(bytes), view = new DataView(data.buffer);
  if (data.length < 8 || new TextDecoder().decode(data.subarray(0, 4)) !== tag) throw new Error('a damaged ' + tag);
  const count = view.getUint32(4, true);
  const list = [];
  let at = 8 + 4 * count;
  for (let i = 0; i < count; ++i) {
    const size = view.getUint32(8 + 4 * i, true);
    if (at + size > data.length) throw new Error('a short ' + tag);
    list.push(data.subarray(at, at + size));
    at += size;
  }
  return list;
}
// The file's short forms expanded into the arrays as the program has them:
// the code of every code point (its first pair unless the file says
// otherwise), sorted by code point, and the glyph keys from their
// differences.
function expandTables([pairs, codeChanges, keyDeltas, rareFlags, commonGlyphs]) {
  // Plain loops over typed arrays: this runs once, cold, before the first frame.
  const codeOf = new Uint16Array(0x10000);  // by code point; 0: none
  const pairUnicode = new Uint16Array(pairs.buffer.slice(pairs.byteOffset, pairs.byteOffset + pairs.length));
  const points = new Uint16Array(pairUnicode.length + (codeChanges.length >> 2));
  let count = 0;
  for (let row = 0, i = 0; row < 60; ++row) {
    const lead = (row < 31 ? 0x81 + row : 0xe0 + row - 31) << 8;
    for (let trail = 0x40; trail < 0x100; ++trail, ++i) {
      const u = pairUnicode[i];
      if (u === 0 || codeOf[u] !== 0) continue;
      codeOf[u] = lead | trail;
      points[count++] = u;
    }
  }
  for (let at = 0; at + 4 <= codeChanges.length; at += 4) {
    const u = codeChanges[at] | codeChanges[at + 1] << 8;
    if (codeOf[u] === 0) points[count++] = u;
    codeOf[u] = codeChanges[at + 2] | codeChanges[at + 3] << 8;
  }
  const sorted = points.subarray(0, count).sort();
  const codes = new Uint16Array(count * 2);
  let n = 0;
  for (let i = 0; i < count; ++i) {
    const u = sorted[i], c = codeOf[u];
    if (c !== 0) codes[n++] = u, codes[n++] = c;
  }
  const codeBytes = new Uint8Array(codes.buffer, 0, n * 2);
  const keys = new Uint32Array(keyDeltas.length);  // at least a byte a key
  let k = 0;
  for (let at = 0, key = 0; at < keyDeltas.length;) {
    let byte = keyDeltas[at++], d = byte & 0x7f;
    for (let scale = 0x80; byte >= 0x80 && at < keyDeltas.length; scale *= 0x80) {
      byte = keyDeltas[at++];
      d += (byte & 0x7f) * scale;
    }
    keys[k++] = key += d;
  }
  return [pairs, codeBytes, new Uint8Array(keys.buffer, 0, k * 4), rareFlags, commonGlyphs];
}
let tablesPromise = null;
function loadTables() {
  tablesPromise = tablesPromise || fetchBytes('tables.bin').then(b => {
    mark('tables fetched');
    const t = expandTables(sections(b, 'PXT1'));
    mark('tables');
    return t;
  });
  return tablesPromise;
}
let rarePromise = null, rareGlyphs = null;
function loadRareGlyphs() {
  rarePromise = rarePromise || fetchBytes('glyphs-rare.bin').then(b => {
    rareGlyphs = sections(b, 'PXR1')[0];
    if (current && current.web.placeRareGlyphs && !current.web.rarePlaced) {
      current.web.placeRareGlyphs(rareGlyphs);
      current.web.rarePlaced = true;
    }
    return rareGlyphs;
  });
  return rarePromise;
}

// Runs one program on the folder; resolves with its exit status.
async function run(program, args) {
  const [[, code], tables] = await Promise.all([loadProgram(program), loadTables()]);
  mark(program + ' loaded');
  const factory = window[factoryName(program)];
  keys.length = 0;
  // A run the user starts clears the messages of the runs before; mentak's
  // return after ploxen keeps them, for they are what ploxen last said.
  if (program === 'ploxen') clearLog();
  return new Promise(resolve => {
    const module = {
      arguments: args,
      thisProgram: program,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(code, imports).then(instance => receive(instance),
          e => { log(program + ': ' + e); finish(134); });
        return {};
      },
      print: log,
      printErr: log,
      preRun: [m => {
        mark(program + ' ready');
        m.FS.mkdir(LAB);
        for (const [name, bytes] of lab.files) m.FS.writeFile(LAB + '/' + name, bytes);
        m.FS.chdir(LAB);
        m.ENV.PLOXEN_DISPLAY = 'window';
        m.ENV.MENTAK_DISPLAY = 'terminal';
      }],
      onExit: status => finish(status),
      onAbort: what => { log(program + ': ' + what); finish(134); },
      web: {
        table: section => tables[section],
        // placeRareGlyphs is set by the program when it has placed the others.
        rareGlyphsReady() {
          if (!rareGlyphs) return false;
          if (!module.web.rarePlaced) module.web.placeRareGlyphs(rareGlyphs), module.web.rarePlaced = true;
          return true;
        },
        async rareGlyphs() {
          await loadRareGlyphs().catch(e => log(String(e)));
          module.web.rareGlyphsReady();
        },
        takeKeys() { const s = pendingScript; pendingScript = ''; return s; },
        present(rgba, first, end, phase) {
          // Only the pixels that changed go to the canvas: a blink changes a
          // cell or two, and the browser's work grows with what is put.
          const shown = image.data;
          let left = 640, right = -1, top = end, bottom = first - 1;
          if (lab.frames === 0) left = 0, right = 639, top = first, bottom = end - 1;
          else for (let y = first; y < end; ++y) {
            const row = y * 2560;
            for (let i = row; i < row + 2560; i += 4) {
              if (shown[i] === rgba[i] && shown[i + 1] === rgba[i + 1] && shown[i + 2] === rgba[i + 2] &&
                  shown[i + 3] === rgba[i + 3]) continue;
              const x = (i - row) >> 2;
              if (x < left) left = x;
              if (x > right) right = x;
              if (y < top) top = y;
              bottom = y;
            }
          }
          if (right >= 0) {
            shown.set(rgba.subarray(first * 2560, end * 2560), first * 2560);
            context.putImageData(image, 0, 0, left, top, right - left + 1, bottom - top + 1);
          }
          lab.phase = phase;
          if (lab.frames++ === 0) {
            lab.firstFrameMs = performance.now();
            afterFirstFrame();
          }
        },
        waiting() { syncFrom(module.FS); },
        waitKey(timeoutMs) {
          if (keys.length) return Promise.resolve(keys.shift());
          lab.waiting = true;
          lab.steady = timeoutMs < 0;
          return new Promise(resolve => {
            keyWaiter = resolve;
            if (timeoutMs >= 0) {
              setTimeout(() => {
                if (keyWaiter !== resolve) return;
                keyWaiter = null;
                resolve(-1);
              }, timeoutMs);
            }
          });
        },
        flushKeys() { keys.length = 0; },
        beep,
        setTitle(title) { document.title = title; },
        offerFile(name) { syncFrom(module.FS); offerFile(name); },
      },
    };
    let done = false;
    function finish(status) {
      if (done) return;
      done = true;
      afterFirstFrame();  // a run that ended before its first frame
      try { syncFrom(module.FS); } catch (e) { log(String(e)); }
      current = null;
      lab.running = null;
      lab.waiting = false;
      keyWaiter = null;
      lab.exits.push([program, status]);
      resolve(status);
    }
    current = module;
    lab.running = program;
    showContextKeys(program);
    factory(module);
  });
}

// mentak's E: the browser has no editor to run, so the file goes to the
// user's downloads, and an upload under its name replaces it.
function offerFile(name) {
  if (!lab.files.has(name)) return;
  download(name);
  pickFor = name;
  note('Edit ' + name + ' in your own editor, then ');
  const button = document.createElement('button');
  button.textContent = 'upload the new ' + name;
  button.onclick = () => picker.click();
  document.getElementById('note').appendChild(button);
}

// The batch line mentak wrote, split as the shell would (its quotes are the
// ones mentak writes: '...', with '\'' for a quote).
function shellWords(line) {
  const words = [];
  let word = null;
  for (let i = 0; i < line.length; ++i) {
    const c = line[i];
    if (c === "'") {
      const end = line.indexOf("'", i + 1);
      word = (word || '') + line.slice(i + 1, end < 0 ? line.length : end);
      i = end < 0 ? line.length : end;
    } else if (c === '"') {
      const end = line.indexOf('"', i + 1);
      word = (word || '') + line.slice(i + 1, end < 0 ? line.length : end);
      i = end < 0 ? line.length : end;
    } else if (c === '\\' && i + 1 < line.length) {
      word = (word || '') + line[++i];
    } else if (c === ' ' || c === '\t' || c === '\n' || c === '\r') {
      if (word !== null) words.push(word), word = null;
    } else {
      word = (word || '') + c;
    }
  }
  if (word !== null) words.push(word);
  return words;
}

function bytesToText(bytes) {
  return new TextDecoder('utf-8').decode(bytes);
}

async function labLoop() {
  for (;;) {
    if (takeNewBuild()) return;
    const status = await run('mentak', []);
    if (status !== 0) break;
    const batch = lab.files.get('MT_.BAT');
    const words = batch ? shellWords(bytesToText(batch)) : [];
    if (!words.length || !/^(.*\/)?ploxen(\.exe)?$/i.test(words[0])) {
      note('The batch line names ' + (words[0] || 'nothing') + ': only ploxen runs in this page.');
      continue;
    }
    await run('ploxen', words.slice(1));
  }
  showEnded(true);
}

// After mentak ends the screen says so, and the next key or tap starts the
// lab again.
function showEnded(on) {
  lab.ended = on;
  document.body.classList.toggle('ended', on);
  showContextKeys(on ? null : lab.running);
}
function endedAndRestarted() {
  if (!lab.ended) return false;
  showEnded(false);
  note('');
  clearLog();
  labLoop();
  return true;
}
document.getElementById('ended').addEventListener('click', () => {
  endedAndRestarted();
  ime.focus();
});

// What the first frame does not need comes after it: the rare glyphs, the
// other program (so that the page runs one build's files throughout), and
// the service worker that keeps them all for a visit with no network.
let afterFirstFrameDone = false;
function afterFirstFrame() {
  if (afterFirstFrameDone) return;
  afterFirstFrameDone = true;
  // Once the frame is on the screen.
  requestAnimationFrame(() => setTimeout(afterFirstFramePainted, 0));
}
function afterFirstFramePainted() {
  // The text under the screen is laid out after the first frame: its
  // Japanese sends the browser looking through the system's fonts.
  document.body.classList.remove('starting');
  storageMayStart();
  showFiles();
  setTimeout(() => {
    loadRareGlyphs().catch(() => {});
    loadProgram('ploxen').catch(() => {});
    loadProgram('mentak').catch(() => {});
    if ('serviceWorker' in navigator && params.get('worker') !== '0') {
      navigator.serviceWorker.register('sw.js').catch(e => note('This browser keeps no copy of the page for use offline: ' + e));
    }
  }, 0);
}

// A new build that took over from the one this page runs comes in at once
// where nothing is lost by it: while mentak waits, or when ploxen ends.
let newBuild = false;
if ('serviceWorker' in navigator && navigator.serviceWorker.controller) {
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    newBuild = true;
    if (lab.running !== 'ploxen') takeNewBuild();
  });
}
function takeNewBuild() {
  if (!newBuild || lab.running === 'ploxen') return false;
  newBuild = false;
  lab.stored.then(() => location.reload());
  return true;
}

async function start() {
  loadProgram(params.get('ploxen') !== null ? 'ploxen' : 'mentak').catch(e => note(String(e)));
  loadTables().catch(e => note(String(e)));
  try {
    await loadFolder();
  } catch (e) {
    note('This browser keeps no files for the page (' + e + '); the lab runs on the examples for this visit only.');
    if (!lab.files.size) await seedFromExamples().catch(() => {});
  }
  mark('folder');
  ime.focus();
  const direct = params.get('ploxen');
  if (direct !== null) await run('ploxen', direct.split(',').filter(s => s.length));
  await labLoop();
}

start();
