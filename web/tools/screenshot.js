// The README's pictures of the page: node web/tools/screenshot.js WEB_DIR OUT.png [WIDTH HEIGHT]
// The page on the graph of KIKAN.DAT with the fitted line: at its default
// scale in a desktop browser, or, given a size, on a touch screen of that
// size in CSS pixels (a phone, a tablet) with its keys, the whole page.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Browser } = require('../../tests/web/Browser');

(async () => {
  const [webDir, out, width, height] = process.argv.slice(2);
  const server = spawn(process.execPath, [path.join(__dirname, '../serve.js'), webDir], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise(resolve => server.stdout.once('data', d => resolve(d.toString().trim())));
  const touch = Boolean(width);
  const b = await Browser.launch({ width: 1320, height: 1080 });
  try {
    if (touch) {
      await b.page('Emulation.setDeviceMetricsOverride', { width: Number(width), height: Number(height), deviceScaleFactor: 2, mobile: true });
      await b.page('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    }
    await b.navigate(`${address}?ploxen=KIKAN.DAT,REF.DAT&worker=0#keys=${encodeURIComponent('{RET}{RET}?{RET}')}`);
    await b.waitFor(`lab.running === 'ploxen' && lab.waiting && lab.steady`, 30000, 'the graph, the blinking stopped');
    const shot = { format: 'png' };
    if (touch) {
      shot.captureBeyondViewport = true;
      shot.clip = { x: 0, y: 0, width: Number(width), height: Number(height), scale: 1 };
    }
    const { data } = await b.page('Page.captureScreenshot', shot);
    fs.writeFileSync(out, Buffer.from(data, 'base64'));
    console.log(`${out} written`);
  } finally {
    await b.close();
    server.kill();
  }
})().catch(e => { console.error(e); process.exit(1); });
