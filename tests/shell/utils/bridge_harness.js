// Usage: node bridge_harness.js ([--prelude FILE] --script FILE LOCATION...)...
// Runs each script once per location that follows it, each time in a fresh context whose
// window.location is derived from the URL as a browser does. A prelude, when given, runs in
// the same context first, as a page's own script would.
// Prints one JSON line per location: null when the script left no object, else the
// object's keys and values, texts as UTF-16 code units (lone surrogates survive).
'use strict';
const fs = require('fs');
const vm = require('vm');

const units = (text) => Array.from({ length: text.length }, (_, i) => text.charCodeAt(i));

const args = process.argv.slice(2);
let script = null;
let prelude = null;
let nextPrelude = null;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--prelude') {
    const path = args[++i];
    nextPrelude = new vm.Script(fs.readFileSync(path, 'utf8'), { filename: path });
    continue;
  }
  if (args[i] === '--script') {
    const path = args[++i];
    script = new vm.Script(fs.readFileSync(path, 'utf8'), { filename: path });
    prelude = nextPrelude;
    nextPrelude = null;
    continue;
  }
  const href = args[i];
  const url = new URL(href);
  const window = { location: { href: url.href, protocol: url.protocol, hostname: url.hostname } };
  window.window = window;
  const context = vm.createContext(window);
  if (prelude) prelude.runInContext(context);
  script.runInContext(context);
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
