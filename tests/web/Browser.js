// Debian's chromium, headless, driven through the DevTools protocol on a pipe
// (no sockets, nothing fetched), and the small PNG reader the checks need.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { readPng } = require('../../web/tools/png');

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

module.exports = { Browser, readPng };
