// Serves a folder of static files on 127.0.0.1: node web/serve.js FOLDER [PORT]
// Port 0 (the default) takes a free one; the first line printed is the address.
// A file with a .br or .gz form beside it (web/tools/pack.js writes them) goes
// out in that form to a browser that accepts it.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 0);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.data': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.bin': 'application/octet-stream',
};

// The encodings a request accepts ("br;q=0" refuses br).
function accepted(header) {
  const list = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';').map(p => p.trim());
    const q = params.find(p => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) list.add(name);
  }
  return list;
}

// Sends the first of the forms `encodings` names that exists, else the
// file; a request that has the same version already (its ETag) gets 304.
function send(req, res, target, encodings) {
  const [encoding, ...rest] = encodings;
  const file = encoding ? `${target}.${encoding === 'br' ? 'br' : 'gz'}` : target;
  fs.stat(file, (err, stat) => {
    if (!err && !stat.isFile()) err = new Error('not a file');
    if (err && encoding) {
      send(req, res, target, rest);
      return;
    }
    if (err) {
      res.writeHead(404).end();
      return;
    }
    const headers = {
      'Content-Type': types[path.extname(target)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'Vary': 'Accept-Encoding',
      'ETag': `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}-${encoding || 'identity'}"`,
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (req.headers['if-none-match'] === headers.ETag) {
      res.writeHead(304, headers).end();
      return;
    }
    fs.readFile(file, (readErr, data) => {
      if (readErr) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, headers);
      res.end(data);
    });
  });
}

const server = http.createServer((req, res) => {
  let name;
  try {
    name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch (e) {
    res.writeHead(400).end();
    return;
  }
  const file = path.join(root, path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
  const target = file.endsWith(path.sep) ? path.join(file, 'index.html') : file;
  if (!target.startsWith(root)) {
    res.writeHead(403).end();
    return;
  }
  const encodings = accepted(req.headers['accept-encoding']);
  // The compressed forms themselves are not addressed.
  if (/\.(br|gz)$/.test(target)) {
    res.writeHead(404).end();
    return;
  }
  send(req, res, target, ['br', 'gzip'].filter(e => encodings.has(e)));
});
server.listen(port, '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
