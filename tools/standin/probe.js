#!/usr/bin/env node
// Asks a running stand-in for its request counts, trusting only the given certificate:
//   node probe.js PORT CERT HOST [PATH]
// Prints the body and exits 0 on an answer with status 200; exits 1 otherwise.
'use strict';

const fs = require('node:fs');
const https = require('node:https');

const [port, cert, host, path = '/status'] = process.argv.slice(2);
if (!port || !cert || !host) {
  console.error('usage: probe.js PORT CERT HOST [PATH]');
  process.exit(2);
}

const request = https.get({
  host: '127.0.0.1',
  port: Number(port),
  path,
  servername: host,
  headers: { Host: `${host}:${port}` },
  ca: fs.readFileSync(cert),
  timeout: 2000,
}, (response) => {
  let body = '';
  response.setEncoding('utf8');
  response.on('data', (chunk) => { body += chunk; });
  response.on('end', () => {
    process.stdout.write(body);
    process.exit(response.statusCode === 200 ? 0 : 1);
  });
});
request.on('timeout', () => request.destroy(new Error('no answer in time')));
request.on('error', (error) => {
  console.error(`probe: ${error.message}`);
  process.exit(1);
});
