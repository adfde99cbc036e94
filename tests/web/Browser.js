// Debian's chromium, headless, driven through the DevTools protocol on a pipe
// (no sockets, nothing fetched), and the small PNG reader the checks need.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

class Browser {
  static async launch(window = { width: 800, height: 600 }) {
    const b = new Browser();
    b.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ploxen-web-'));
    const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--remote-debugging-pipe',
      `--window-size=${window.width},${window.height}`, `--user-data-dir=${b.profile}`, 'about:blank'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    b.proc = spawn('chromium', args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    b.stderr = '';
    b.proc.stderr.on('data', d => { b.stderr += d; });
    b.nextId = 1;
    b.pending = new Map();
    b.listeners = [];
    let buffered = '';
    b.proc.stdio[4].on('data', chunk => {
      buffered += chunk.toString('utf8');
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        if (message.id && b.pending.has(message.id)) {
          const { resolve, reject } = b.pending.get(message.id);
          b.pending.delete(message.id);
          if (message.error) reject(new Error(JSON.stringify(message.error))); else resolve(message.result);
        } else if (message.method) {
          for (const l of b.listeners) l(message);
        }
      }
    });
    b.exited = new Promise(resolve => b.proc.on('exit', resolve));
    const { targetInfos } = await b.send('Target.getTargets');
    const page = targetInfos.find(t => t.type === 'page');
    b.session = (await b.send('Target.attachToTarget', { targetId: page.targetId, flatten: true })).sessionId;
    await b.page('Page.enable');
    await b.page('Runtime.enable');
    await b.page('Performance.enable');
    b.listeners.push(m => {
      if (m.method === 'Runtime.consoleAPICalled') {
        b.console.push(m.params.args.map(a => a.value).join(' '));
      } else if (m.method === 'Page.javascriptDialogOpening') {
        // Leaving a page that runs ploxen asks first: the tests leave.
        b.page('Page.handleJavaScriptDialog', { accept: true }).catch(() => {});
      } else if (m.method === 'Runtime.exceptionThrown') {
        b.console.push('exception: ' + JSON.stringify(m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text));
      }
    });
    b.console = [];
    return b;
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.proc.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  page(method, params) { return this.send(method, params, this.session); }

  async evaluate(expression) {
    const r = await this.page('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error('page: ' + JSON.stringify(r.exceptionDetails));
    return r.result.value;
  }

  async navigate(url) { await this.page('Page.navigate', { url }); }

  // Polls `expression` until it is true, at most `ms`.
  async waitFor(expression, ms, what) {
    const deadline = Date.now() + ms;
    for (;;) {
      let v = false;
      try { v = await this.evaluate(expression); } catch (e) { /* the page is loading */ }
      if (v) return v;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what || expression}\n${this.console.join('\n')}`);
      await new Promise(r => setTimeout(r, 50));
    }
  }

  async key(key, code, keyCode, text) {
    const base = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
    await this.page('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', ...base, text });
    await this.page('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
  }

  // CPU seconds used so far by each kind of the browser's processes
  // ("browser", "renderer", "gpu-process", ...), from /proc.
  cpuSeconds() {
    const tick = 100;  // USER_HZ on Linux
    const byKind = {};
    for (const pid of fs.readdirSync('/proc').filter(n => /^\d+$/.test(n))) {
      try {
        const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
        if (!cmd.includes(this.profile)) continue;
        const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const kind = (cmd.match(/--type=([a-z-]+)/) || [null, 'browser'])[1];
        byKind[kind] = (byKind[kind] || 0) + (Number(f[11]) + Number(f[12])) / tick;
      } catch (e) { /* gone */ }
    }
    return byKind;
  }

  async close() {
    try { await Promise.race([this.send('Browser.close'), new Promise(r => setTimeout(r, 2000))]); } catch (e) { /* gone */ }
    const killed = setTimeout(() => this.proc.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(killed);
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// RGBA pixels of a PNG file (8-bit or fewer bits, palette, grey or RGB; no interlace).
function readPng(file) {
  const data = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, depth = 0, type = 0, palette = null;
  const idat = [];
  while (pos < data.length) {
    const len = data.readUInt32BE(pos);
    const kind = data.toString('latin1', pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); depth = body[8]; type = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNG');
    } else if (kind === 'PLTE') palette = body;
    else if (kind === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const bpp = Math.max(1, channels * depth / 8);
  const stride = Math.ceil(width * channels * depth / 8);
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4;
      let sample;
      if (depth < 8) sample = (line[(x * depth) >> 3] >> (8 - depth - ((x * depth) & 7))) & ((1 << depth) - 1);
      if (type === 3) {
        const k = depth < 8 ? sample : line[x];
        out[o] = palette[k * 3]; out[o + 1] = palette[k * 3 + 1]; out[o + 2] = palette[k * 3 + 2];
      } else if (type === 2) {
        out[o] = line[x * 3]; out[o + 1] = line[x * 3 + 1]; out[o + 2] = line[x * 3 + 2];
      } else if (type === 0) {
        const g = depth < 8 ? sample * 255 / ((1 << depth) - 1) : line[x];
        out[o] = out[o + 1] = out[o + 2] = g;
      } else {
        throw new Error('PNG colour type ' + type);
      }
      out[o + 3] = 255;
    }
    prev = line;
  }
  return { width, height, rgba: out };
}

module.exports = { Browser, readPng };
