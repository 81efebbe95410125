#!/usr/bin/env node
// Local stand-in of the Quorvane service: HTTPS on loopback, our own small pages that exercise
// the shell (bridge object, foreign hosts, a cross-site frame, text input, same-document
// navigation, titles, animation, a slow answer) and a request count for tests.
// Started and stopped by scripts/standin; see that script for the names it passes.
'use strict';

const fs = require('node:fs');
const https = require('node:https');

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i];
    const value = argv[i + 1];
    if (!key.startsWith('--') || value === undefined) {
      throw new Error(`bad argument list near '${key}'`);
    }
    args[key.slice(2)] = value;
  }
  for (const needed of ['port', 'cert', 'key', 'log', 'frames-host', 'outside-host',
    'unreachable-host']) {
    if (!args[needed]) throw new Error(`missing --${needed}`);
  }
  const port = Number(args.port);
  if (!Number.isInteger(port) || port < 1 || port > 65535) {
    throw new Error(`bad port '${args.port}'`);
  }
  args.port = port;
  return args;
}

const escapeHtml = (text) => String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

// Shared look: no margins, so the documented positions are CSS pixels from the viewport's
// top-left corner.
const baseStyle = `
  html, body { margin: 0; padding: 0; background: #FFFFFF; color: #202124;
               font: 18px/1.4 sans-serif; }
  .at { position: absolute; box-sizing: border-box; }
  a.block { display: block; background: #E3F2FD; color: #0D47A1; padding: 20px;
            text-decoration: none; }
`;

// Every page tells where its links are once it has loaded, by their text, so that a driver
// clicks a link by what it says rather than by a place that moves when the page changes.
const linkPlacesScript = `
addEventListener('load', () => {
  const places = {};
  for (const link of document.querySelectorAll('a')) {
    const box = link.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) continue;
    places[link.textContent.trim()] =
        [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
  }
  // "links-" and the path's letters: "links-" for "/", "links-foreign" for "/foreign".
  const kind = ('links-' + location.pathname.replace(/[^a-z]/g, '')).slice(0, 32);
  const query = new URLSearchParams({ kind,
                                      value: JSON.stringify(places), at: String(Date.now()) });
  fetch('/report?' + query.toString(), { cache: 'no-store' }).catch(() => {});
});`;

function page(title, body, { style = '', script = '', headScript = '' } = {}) {
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title>
${headScript ? `<script>\n${headScript}\n</script>` : ''}
<style>${baseStyle}${style}</style>
</head>
<body>
${body}
${script ? `<script>\n${script}\n</script>` : ''}
<script>${linkPlacesScript}</script>
</body>
</html>
`;
}

// Tells the stand-in what the page saw, for tests that cannot read the page: GET /report.
// Reports may overtake each other on the way; the time they were made orders them.
const reportScript = `
function reportToStandin(kind, value) {
  const at = String(performance.timeOrigin + performance.now());
  const query = new URLSearchParams({ kind, value, at });
  fetch('/report?' + query.toString(), { cache: 'no-store' }).catch(() => {});
}`;

// Reads the bridge object the shell injects; "absent" when there is none.
const readBridgeScript = `
function readBridge() {
  const bridge = window.__VELMORA_NATIVE__;
  if (bridge === undefined) return 'absent';
  try { return JSON.stringify(bridge); } catch (e) { return 'unreadable: ' + e; }
}`;

function homePage() {
  return page('Quorvane stand-in', `
<div id="block" class="at" style="left:0;top:0;width:400px;height:200px;background:#1E88E5"></div>
<div class="at" style="left:0;top:200px;padding:0 16px">
<h1 id="heading">Quorvane stand-in</h1>
<p style="margin:4px 0">A local stand-in of the service, for the shell's demo and tests.</p>
<ul id="links" style="margin:4px 0;columns:2;column-gap:48px">
  <li><a href="/bridge">Bridge object</a></li>
  <li><a href="/foreign">Foreign links</a></li>
  <li><a href="/frame">Cross-site frame</a></li>
  <li><a href="/text">Text field</a></li>
  <li><a href="/spa">Same-document navigation</a></li>
  <li><a href="/title">Title</a></li>
  <li><a href="/animated">Animation</a></li>
  <li><a href="/slow">Slow answer</a></li>
  <li><a href="/status">Request counts</a></li>
</ul>
</div>
<a id="ask-link" class="at" style="left:420px;top:0;width:200px;height:100px;background:#8E24AA"
   href="/ask">Pages that ask</a>
<input id="note" class="at" style="left:640px;top:0;width:200px;height:40px" autofocus
       autocomplete="off" aria-label="Note">
<a id="editing-link" class="at" style="left:640px;top:50px;width:200px;height:50px;
   background:#00897B;color:#FFFFFF" href="/editing">Editing</a>
<a id="animated-link" class="at" style="left:640px;top:110px;width:200px;height:50px;
   background:#5E35B1;color:#FFFFFF" href="/animated">Animated</a>`, {
    style: '#heading { margin: 12px 0 4px; }',
    // What the page's first document found before anything of its own ran: the shell's
    // bridge object and the engine's permission answers.
    headScript: `${readBridgeScript}${reportScript}
const firstBridge = readBridge() === 'absent' ? 'absent' : 'present';
Promise.all(['geolocation', 'notifications', 'camera'].map((name) =>
  navigator.permissions.query({ name }).then((s) => name + '=' + s.state, () => name + '=error')))
  .then((states) => reportToStandin('first-document',
    'bridge=' + firstBridge + ' ' + states.join(' ')));`,
    // A sign-in stand-in: a lasting cookie and a stored value, reported as found, then set.
    script: `${reportScript}
const cookie = (/(?:^|; )qv_session=([^;]*)/.exec(document.cookie) || [])[1] || 'none';
const stored = localStorage.getItem('qv-session') || 'none';
reportToStandin('session', 'cookie=' + cookie + ' storage=' + stored);
if (cookie === 'none' || stored === 'none') {
  const value = String(Date.now());
  document.cookie = 'qv_session=' + value + '; Max-Age=31536000; Path=/; Secure; SameSite=Lax';
  localStorage.setItem('qv-session', value);
  reportToStandin('session-set', value);
}
// Every key the note field got in this tab, across reloads.
document.getElementById('note').addEventListener('keydown', (e) => {
  if (e.key.length !== 1) return;
  const keys = (sessionStorage.getItem('note-keys') || '') + e.key;
  sessionStorage.setItem('note-keys', keys);
  reportToStandin('note-keys', keys);
});`,
  });
}

// Editing in a field and selecting text: what the field holds, what a paste brought and what
// is selected are reported.
function editingPage() {
  const word = (text) =>
    `<span style="display:inline-block;width:100px">${text}</span>`;
  return page('Editing', `
<input id="edit" class="at" style="left:0;top:0;width:400px;height:60px;font-size:24px"
       autocomplete="off" aria-label="Edit">
<p id="words" class="at" style="left:0;top:100px;margin:0;width:400px;height:40px;
   font:20px/40px monospace;background:#FFF59D;white-space:nowrap">${
    ['alpha', 'beta', 'gamma', 'delta'].map(word).join(' ')}</p>`, {
    script: `${reportScript}
const edit = document.getElementById('edit');
edit.addEventListener('input', () => reportToStandin('edit', edit.value));
edit.addEventListener('paste', (e) => reportToStandin('pasted', e.clipboardData.getData('text/plain')));
document.addEventListener('selectionchange', () => {
  const text = String(getSelection()).replace(/\\s+/g, ' ').trim();
  if (text) reportToStandin('selection', text);
});`,
  });
}

// What pages ask of the user: dialogs, new windows, a download, and files dropped on it. Each
// control is a block of its own colour at a fixed place; what the page got is reported to the
// stand-in.
function askPage(hosts) {
  const outside = `https://${hosts.outside}/`;
  const block = (id, top, colour, label, attrs = '') =>
    `<a id="${id}" class="block at" style="left:0;top:${top}px;width:400px;height:60px;` +
    `background:${colour}" ${attrs}>${escapeHtml(label)}</a>`;
  return page('Pages that ask', `
${block('confirm', 0, '#FFB300', 'confirm()', 'href="#"')}
${block('prompt', 80, '#43A047', 'prompt()', 'href="#"')}
${block('own-blank', 160, '#00ACC1', 'New window here', 'href="/opened" target="_blank"')}
${block('foreign-blank', 240, '#F4511E', 'New window outside', `href="${outside}blank" target="_blank"`)}
${block('download', 320, '#6D4C41', 'Download', 'href="/download/report.txt"')}
${block('timer', 400, '#757575', 'Opens a window by itself', 'href="/timer-open"')}
<a id="full-screen" class="block at" style="left:420px;top:0;width:300px;height:60px;background:#3949AB"
   href="#">Full screen</a>
<input id="files" type="file" multiple class="at"
       style="left:0;top:480px;width:400px;height:60px;background:#C0CA33">
<div id="drop-zone" class="block at" style="left:420px;top:80px;width:300px;height:200px;background:#00897B">
  Drop files here</div>`, {
    script: `${reportScript}
document.getElementById('confirm').addEventListener('click', (e) => {
  e.preventDefault();
  reportToStandin('confirm', String(confirm('Sure?')));
});
document.getElementById('prompt').addEventListener('click', (e) => {
  e.preventDefault();
  const answer = prompt('Name?', 'An');
  reportToStandin('prompt', answer === null ? 'null' : answer);
});
const files = document.getElementById('files');
files.addEventListener('change', () => {
  reportToStandin('files', Array.from(files.files, (f) => f.name + ':' + f.size).join(','));
});
files.addEventListener('cancel', () => reportToStandin('files', 'cancel'));
document.getElementById('full-screen').addEventListener('click', (e) => {
  e.preventDefault();
  document.documentElement.requestFullscreen().catch((error) => reportToStandin('full-screen', 'refused'));
});
// Files dropped on the zone are read; the report gives how many drags the page heard so far,
// then each file's name, size and SHA-256.
let dragsHeard = 0;
addEventListener('dragenter', () => { dragsHeard += 1; }, true);
async function describeFile(file) {
  const digest = await crypto.subtle.digest('SHA-256', await file.arrayBuffer());
  const hex = Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  return file.name + ':' + file.size + ':' + hex;
}
const dropZone = document.getElementById('drop-zone');
dropZone.addEventListener('dragenter', (e) => e.preventDefault());
dropZone.addEventListener('dragover', (e) => e.preventDefault());
dropZone.addEventListener('drop', async (e) => {
  e.preventDefault();
  const heard = dragsHeard;
  try {
    const files = await Promise.all(Array.from(e.dataTransfer.files, describeFile));
    reportToStandin('dropped', heard + ' ' + files.join(','));
  } catch (error) {
    reportToStandin('dropped', heard + ' unreadable: ' + error);
  }
});
addEventListener('resize', () => reportToStandin('size', innerWidth + 'x' + innerHeight));
document.addEventListener('fullscreenchange', () => {
  reportToStandin('full-screen', document.fullscreenElement ? 'in ' + innerWidth + 'x' + innerHeight : 'out');
});
reportToStandin('ask-shown', String(performance.now()));`,
  });
}

// Opens a window on a foreign host from a timer, with no click.
function timerOpenPage(hosts) {
  return page('Timer', '<h1 style="margin:16px">Timer</h1>', {
    script: `${reportScript}
setTimeout(() => {
  const opened = window.open('https://${hosts.outside}/from-timer', '_blank');
  reportToStandin('timer-open', opened ? 'window' : 'none');
}, 300);`,
  });
}

function openedPage() {
  return page('Opened', `
<div class="at" style="left:0;top:0;width:400px;height:200px;background:#5E35B1"></div>`, {
    script: `${reportScript}
reportToStandin('opened', location.pathname);`,
  });
}

function bridgePage() {
  return page('Bridge', `
<h1 style="margin:16px">Bridge object</h1>
<pre id="bridge" style="margin:16px;font-size:16px;white-space:pre-wrap">reading</pre>`, {
    script: `${readBridgeScript}${reportScript}
const report = readBridge();
document.getElementById('bridge').textContent = report;
document.title = 'bridge ' + report;
reportToStandin('bridge', report);`,
  });
}

function foreignPage(hosts) {
  const unreachable = `https://${hosts.unreachable}/`;
  const outside = `https://${hosts.outside}/`;
  return page('Foreign links', `
<a id="foreign-link" class="block at" style="left:0;top:0;width:400px;height:80px"
   href="${unreachable}">To ${escapeHtml(unreachable)}</a>
<a id="outside-link" class="block at" style="left:0;top:100px;width:400px;height:80px"
   href="${outside}">To ${escapeHtml(outside)}</a>
<a id="redirect-link" class="block at" style="left:0;top:200px;width:400px;height:80px"
   href="/redirect-foreign">Redirect to ${escapeHtml(unreachable)}</a>
<h1 class="at" style="left:16px;top:300px">Foreign links</h1>`, {
    // Counts the times this page was shown in this tab, a return from history included.
    script: `${reportScript}
window.addEventListener('pageshow', () => {
  const shown = Number(sessionStorage.getItem('foreign-shown') || '0') + 1;
  sessionStorage.setItem('foreign-shown', String(shown));
  reportToStandin('foreign-shown', String(shown));
});`,
  });
}

function outsidePage() {
  return page('Outside', `
<div class="at" style="left:0;top:0;width:400px;height:200px;background:#E53935"></div>
<h1 id="heading" class="at" style="left:16px;top:220px">Outside the allowed hosts</h1>`, {
    // Shown only a moment before the shell leaves it, if at all: the first thing the document
    // runs, and a beacon, which outlives the document.
    headScript: `${readBridgeScript}
navigator.sendBeacon('/report?' + new URLSearchParams({ kind: 'outside-bridge',
  value: readBridge(), at: String(performance.timeOrigin + performance.now()) }));`,
  });
}

// The frame's origin follows the port the parent was asked for, so the page works both behind
// the engine's host mapping (no port) and for a client that names the port.
function framePage(hosts, requestPort) {
  const src = `https://${hosts.frames}${requestPort ? `:${requestPort}` : ''}/inner`;
  return page('Frame', `
<iframe id="frame" class="at" style="left:0;top:0;width:400px;height:200px;border:0"
        src="${escapeHtml(src)}"></iframe>
<p class="at" style="left:16px;top:220px">Frame says: <span id="frame-report">waiting</span></p>`, {
    script: `${reportScript}
const frame = document.getElementById('frame');
const frameOrigin = new URL(frame.src).origin;
window.addEventListener('message', (event) => {
  if (event.origin !== frameOrigin || event.source !== frame.contentWindow) return;
  const data = event.data;
  if (!data || data.kind !== 'bridge-report' || typeof data.report !== 'string') return;
  document.getElementById('frame-report').textContent = data.report;
  document.title = 'frame ' + data.report;
  reportToStandin('frame', data.report);
});`,
  });
}

function innerPage() {
  return page('Inner frame', `
<div style="position:absolute;inset:0;background:#43A047;color:#FFFFFF;padding:16px">
  Inner frame: <span id="inner-bridge">reading</span>
</div>`, {
    script: `${readBridgeScript}
const report = readBridge();
document.getElementById('inner-bridge').textContent = report;
const parentOrigin = (location.ancestorOrigins && location.ancestorOrigins[0]) || '*';
if (window.parent !== window) {
  window.parent.postMessage({ kind: 'bridge-report', report }, parentOrigin);
}`,
  });
}

// Text at the sizes a service shows, for measuring how sharp frames keep it.
function readingPage() {
  const sentence = 'The quick brown fox jumps over the lazy dog; 0123456789, ' +
    'Quorvane keeps your notes, tasks and files in step across your devices. ';
  const paragraph = (px) => `<p style="font-size:${px}px;margin:8px 16px">${sentence.repeat(4)}</p>`;
  const rows = Array.from({ length: 8 }, (_, i) =>
    `<tr><td>Item ${i + 1}</td><td>${(i * 1234.56).toFixed(2)}</td><td>2026-12-${10 + i}</td></tr>`)
    .join('');
  return page('Reading', `
<h1 style="margin:16px">Reading</h1>
${[11, 12, 13, 14, 16, 20].map(paragraph).join('\n')}
<table style="margin:8px 16px;font-size:13px;border-collapse:collapse">${rows}</table>`);
}

function textPage() {
  return page('Text', `
<input id="field" class="at" style="left:0;top:0;width:400px;height:60px;font-size:24px"
       autofocus autocomplete="off" aria-label="Text">
<p class="at" style="left:16px;top:80px">Echo: <span id="echo"></span></p>`, {
    script: `${reportScript}
const field = document.getElementById('field');
field.addEventListener('input', () => {
  document.getElementById('echo').textContent = field.value;
  document.title = 'echo ' + field.value;
  reportToStandin('echo', field.value);
});`,
  });
}

function spaPage() {
  return page('Same-document navigation', `
<button id="push" class="at" style="left:0;top:0;width:200px;height:60px">Push state</button>
<button id="hash" class="at" style="left:0;top:80px;width:200px;height:60px">Change hash</button>
<pre id="location" class="at" style="left:16px;top:160px"></pre>`, {
    script: `
let step = 0;
function show() {
  document.getElementById('location').textContent = location.href;
  document.title = 'spa ' + location.pathname + location.hash;
}
function push() { step += 1; history.pushState({ step }, '', '/spa/step-' + step); show(); }
function hash() { step += 1; location.hash = 'section-' + step; }
document.getElementById('push').addEventListener('click', push);
document.getElementById('hash').addEventListener('click', hash);
window.addEventListener('popstate', show);
window.addEventListener('hashchange', show);
show();
// ?auto runs one of each without input, a little after the load.
if (new URLSearchParams(location.search).has('auto')) {
  setTimeout(push, 300);
  setTimeout(hash, 600);
}`,
  });
}

const defaultTitle = 'Quorvane stand-in title';

function titlePage() {
  return page('Untitled', `
<h1 style="margin:16px">Title</h1>
<p style="margin:16px">The script sets the title to <span id="title"></span>.</p>`, {
    script: `
const wanted = new URLSearchParams(location.search).get('text') || ${JSON.stringify(defaultTitle)};
document.getElementById('title').textContent = wanted;
document.title = wanted;`,
  });
}

// A new colour every frame, and a frame count on the page and in window.frameCount.
function animatedPage() {
  return page('Animated', `
<div id="paint" style="position:fixed;inset:0"></div>
<p id="count" class="at" style="left:16px;top:16px;color:#FFFFFF;font-size:32px">0</p>`, {
    script: `
const paint = document.getElementById('paint');
const count = document.getElementById('count');
window.frameCount = 0;
function tick() {
  window.frameCount += 1;
  paint.style.background = 'hsl(' + ((window.frameCount * 7) % 360) + ', 80%, 45%)';
  count.textContent = String(window.frameCount);
  requestAnimationFrame(tick);
}
requestAnimationFrame(tick);`,
  });
}

function slowPage(ms) {
  return page('Slow', `<h1 id="heading" style="margin:16px">Slow page</h1>
<p style="margin:16px">Answered after ${ms} ms.</p>`);
}

function notFoundPage(path) {
  return page('Not found', `<h1 style="margin:16px">Not found</h1>
<p style="margin:16px">${escapeHtml(path)}</p>`);
}

const kSlowDefaultMs = 3000;
const kSlowMaxMs = 60000;
const kRecentLimit = 100;
const kReportLimit = 4096;

function slowDelay(query) {
  const text = query.get('ms');
  if (text === null) return kSlowDefaultMs;
  if (!/^\d{1,6}$/.test(text)) return null;
  return Math.min(Number(text), kSlowMaxMs);
}

// Splits a Host header into a lower-case name and an optional port; "" when malformed.
function splitHost(header) {
  const match = /^([a-z0-9.-]+)(?::(\d{1,5}))?$/i.exec(header || '');
  if (!match) return { name: '', port: '' };
  return { name: match[1].toLowerCase(), port: match[2] || '' };
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const hosts = {
    frames: args['frames-host'],
    outside: args['outside-host'],
    unreachable: args['unreachable-host'],
  };
  const log = fs.createWriteStream(args.log, { flags: 'a' });
  const stats = { started: new Date().toISOString(), total: 0, counts: {}, recent: [],
    reports: {} };
  let reportTimes = {};

  function record(entry) {
    log.write(`${entry.time}\t${entry.method}\t${entry.host}\t${entry.path}\t${entry.status}` +
      `\t${entry.ms}ms\n`);
    if (entry.path === '/status') return;  // reading the counts does not change them
    stats.total += 1;
    const key = entry.host + entry.path;
    stats.counts[key] = (stats.counts[key] || 0) + 1;
    stats.recent.push({ host: entry.host, path: entry.path, method: entry.method,
      status: entry.status });
    if (stats.recent.length > kRecentLimit) stats.recent.shift();
  }

  function handle(req, res, host, url) {
    const send = (status, body, type = 'text/html; charset=utf-8', extra = {}) => {
      res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store', ...extra });
      res.end(body);
    };
    const path = url.pathname;

    // Any host may report: the foreign pages tell what they saw too.
    if (path === '/report') {
      const kind = url.searchParams.get('kind') || '';
      const value = url.searchParams.get('value');
      const at = Number(url.searchParams.get('at') || '0');
      if (!/^[a-z-]{1,32}$/.test(kind) || value === null || value.length > kReportLimit ||
          !Number.isFinite(at)) {
        return send(400, 'bad report\n', 'text/plain');
      }
      // The newest report wins, whatever order the requests came in.
      if (!(kind in reportTimes) || at >= reportTimes[kind]) {
        stats.reports[kind] = value;
        reportTimes[kind] = at;
      }
      return send(204, '', 'text/plain');
    }
    if (host.name === hosts.frames) {
      if (path === '/inner') return send(200, innerPage());
      return send(404, notFoundPage(path));
    }
    if (host.name === hosts.outside) return send(200, outsidePage());

    if (path === '/status') {
      if (req.method === 'POST') {
        stats.total = 0;
        stats.counts = {};
        stats.recent = [];
        stats.reports = {};
        reportTimes = {};
      }
      return send(200, JSON.stringify(stats, null, 2) + '\n', 'application/json');
    }
    switch (path) {
      case '/': return send(200, homePage());
      case '/bridge': return send(200, bridgePage());
      case '/foreign': return send(200, foreignPage(hosts));
      case '/redirect-foreign':
        return send(302, '', 'text/plain', { Location: `https://${hosts.unreachable}/` });
      case '/frame': return send(200, framePage(hosts, host.port));
      case '/text': return send(200, textPage());
      case '/editing': return send(200, editingPage());
      case '/reading': return send(200, readingPage());
      case '/ask': return send(200, askPage(hosts));
      case '/opened': return send(200, openedPage());
      case '/timer-open': return send(200, timerOpenPage(hosts));
      case '/download/report.txt':
        return send(200, 'quorvane download\n', 'text/plain',
          { 'Content-Disposition': 'attachment; filename="report.txt"' });
      case '/title': return send(200, titlePage());
      case '/animated': return send(200, animatedPage());
      case '/slow': {
        const ms = slowDelay(url.searchParams);
        if (ms === null) return send(400, page('Bad request', '<p>ms must be a number</p>'));
        const timer = setTimeout(() => send(200, slowPage(ms)), ms);
        res.on('close', () => clearTimeout(timer));
        return undefined;
      }
      default:
        if (path === '/spa' || path.startsWith('/spa/')) return send(200, spaPage());
        return send(404, notFoundPage(path));
    }
  }

  const server = https.createServer({
    cert: fs.readFileSync(args.cert),
    key: fs.readFileSync(args.key),
  }, (req, res) => {
    const startedAt = process.hrtime.bigint();
    const host = splitHost(req.headers.host);
    let url;
    try {
      url = new URL(req.url, 'https://standin.invalid');
    } catch {
      url = null;
    }
    res.on('finish', () => record({
      time: new Date().toISOString(),
      method: req.method,
      host: host.name,
      path: url ? url.pathname : String(req.url).slice(0, 200),
      status: res.statusCode,
      ms: Number((process.hrtime.bigint() - startedAt) / 1000000n),
    }));
    // Beacons are posted: a report may come as a POST too.
    const posts = ['/status', '/report'];
    if (!url || (req.method !== 'GET' && req.method !== 'HEAD' &&
                 !(req.method === 'POST' && posts.includes(url.pathname)))) {
      res.writeHead(url ? 405 : 400, { 'Content-Type': 'text/plain' });
      res.end(url ? 'method not allowed\n' : 'bad request\n');
      return;
    }
    handle(req, res, host, url);
  });
  // Handshakes that fail (a client that does not trust us) are normal here; keep them quiet.
  server.on('tlsClientError', () => {});
  server.on('error', (error) => {
    console.error(`standin: ${error.message}`);
    process.exit(1);
  });
  server.listen(args.port, '127.0.0.1', () => {
    console.log(`standin: listening on https://127.0.0.1:${args.port}/`);
  });
  const stop = () => {
    server.close();
    server.closeAllConnections();
    log.end(() => process.exit(0));
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

try {
  main();
} catch (error) {
  console.error(`standin: ${error.message}`);
  process.exit(2);
}
