// Runs the injection script once per document location given on the command line, each
// in a fresh context whose window.location is derived from the URL as a browser does.
// Prints one JSON line per location: null when the script left no object, else the
// object's keys and values, texts as UTF-16 code units (lone surrogates survive).
'use strict';
const fs = require('fs');
const vm = require('vm');

const [scriptPath, ...locations] = process.argv.slice(2);
const script = new vm.Script(fs.readFileSync(scriptPath, 'utf8'), { filename: scriptPath });
const units = (text) => Array.from({ length: text.length }, (_, i) => text.charCodeAt(i));

for (const href of locations) {
  const url = new URL(href);
  const window = { location: { href: url.href, protocol: url.protocol, hostname: url.hostname } };
  window.window = window;
  script.runInNewContext(window);
  const value = window.__VELMORA_NATIVE__;
  if (value === undefined) {
    console.log('null');
    continue;
  }
  console.log(JSON.stringify({
    keys: Object.keys(value),
    deviceId: units(value.deviceId),
    deviceName: units(value.deviceName),
    platform: value.platform,
    isNativeShell: value.isNativeShell,
  }));
}
