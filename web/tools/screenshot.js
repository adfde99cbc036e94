// The README's picture of the page: node web/tools/screenshot.js WEB_DIR OUT.png
// The page at its default scale on the graph of KIKAN.DAT with the fitted line.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Browser } = require('../../tests/web/Browser');

(async () => {
  const [webDir, out] = process.argv.slice(2);
  const server = spawn(process.execPath, [path.join(__dirname, '../serve.js'), webDir], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise(resolve => server.stdout.once('data', d => resolve(d.toString().trim())));
  const b = await Browser.launch({ width: 1320, height: 1080 });
  try {
    await b.navigate(`${address}?ploxen=KIKAN.DAT,REF.DAT#keys=${encodeURIComponent('{RET}{RET}?{RET}')}`);
    await b.waitFor(`lab.running === 'ploxen' && lab.waiting && lab.steady`, 30000, 'the graph, the blinking stopped');
    const { data } = await b.page('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(out, Buffer.from(data, 'base64'));
    console.log(`${out} written`);
  } finally {
    await b.close();
    server.kill();
  }
})().catch(e => { console.error(e); process.exit(1); });
