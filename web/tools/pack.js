// The last step of the page's build: node web/tools/pack.js WEB_OUT SW_SOURCE ICON_DIR
// - the icons: the project's 48 and 128 pixel graph, and the same drawn at
//   256 and 512 pixels (each pixel a square of 2 or 4), for the install;
// - sw.js: the service worker with this build's file list and a digest of
//   their contents as its version;
// - beside each file its .gz and .br forms (only where they are smaller),
//   which web/serve.js, or any server that can, sends to a browser that
//   accepts them.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { readPng } = require('./png');

const [out, swSource, iconDir] = process.argv.slice(2);
if (!out || !swSource || !iconDir) {
  console.error('usage: node pack.js WEB_OUT SW_SOURCE ICON_DIR');
  process.exit(2);
}

// ---- PNG: the icons, 8-bit RGB ----

// The icon's source as 8-bit RGB.
function readRgb(file) {
  const { width, height, rgba } = readPng(file);
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) rgba.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { width, height, rgb };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(kind, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(kind, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}

function writeRgb(file, { width, height, rgb }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  fs.writeFileSync(file, Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]));
}

function enlarge({ width, height, rgb }, factor) {
  const big = Buffer.alloc(width * height * 3 * factor * factor);
  for (let y = 0; y < height * factor; ++y)
    for (let x = 0; x < width * factor; ++x)
      rgb.copy(big, (y * width * factor + x) * 3, ((y / factor | 0) * width + (x / factor | 0)) * 3,
        ((y / factor | 0) * width + (x / factor | 0)) * 3 + 3);
  return { width: width * factor, height: height * factor, rgb: big };
}

// ---- the build ----

for (const size of [48, 128]) fs.copyFileSync(path.join(iconDir, `ploxen-${size}.png`), path.join(out, `ploxen-${size}.png`));
const icon = readRgb(path.join(iconDir, 'ploxen-128.png'));
writeRgb(path.join(out, 'ploxen-256.png'), enlarge(icon, 2));
writeRgb(path.join(out, 'ploxen-512.png'), enlarge(icon, 4));

const kept = ['index.html', 'lab.js', 'manifest.webmanifest', 'mentak.js', 'mentak.wasm', 'ploxen.js', 'ploxen.wasm',
  'examples.bin', 'tables.bin', 'glyphs-rare.bin', 'ploxen-48.png', 'ploxen-128.png', 'ploxen-256.png', 'ploxen-512.png'];
const digest = crypto.createHash('sha256');
for (const name of kept) {
  const bytes = fs.readFileSync(path.join(out, name));  // a missing file fails the build
  digest.update(name + '\0' + bytes.length + '\0').update(bytes);
}
const version = digest.digest('hex').slice(0, 16);
const sw = fs.readFileSync(swSource, 'utf8').replace('@VERSION@', version)
  .replace('@FILES@', JSON.stringify(['./', ...kept]));
fs.writeFileSync(path.join(out, 'sw.js'), sw);

const bench = fs.existsSync(path.join(out, 'bench')) ? fs.readdirSync(path.join(out, 'bench'))
  .filter(n => !/\.(br|gz)$/.test(n)).map(n => 'bench/' + n) : [];
for (const name of [...kept, 'sw.js', ...bench]) {
  const file = path.join(out, name);
  const bytes = fs.readFileSync(file);
  const forms = {
    gz: zlib.gzipSync(bytes, { level: 9 }),
    br: zlib.brotliCompressSync(bytes, { params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }),
  };
  for (const [ext, packed] of Object.entries(forms)) {
    if (packed.length < bytes.length) fs.writeFileSync(`${file}.${ext}`, packed);
    else fs.rmSync(`${file}.${ext}`, { force: true });
  }
}
