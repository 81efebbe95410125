#!/usr/bin/env bash
# Starts the stand-in on a free port and fetches its pages with curl, trusting only its
# certificate and pinning the key hash recorded at set-up. Meanwhile the engine loads the home
# page through the flags of `scripts/standin flags`, and again with another key hash, where it
# must not get through; the request counts then show exactly one engine request.
set -euo pipefail
top="$(cd "$(dirname "$0")/../../.." && pwd)"
standin="$top/scripts/standin"
dir="$top/.cache/standin"
engine="${QV_CHROMIUM:-/usr/lib/chromium/chromium}"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

"$standin" cert >/dev/null
home="$(cat "$dir/home-host.txt")"
spki="$(tr -d '\n' <"$dir/spki.txt")"
# A free port, and the certificate's key hash computed by a second implementation.
read -r port node_spki < <(node -e "
  const { X509Certificate, createHash } = require('crypto');
  const cert = new X509Certificate(require('fs').readFileSync(process.argv[1]));
  const der = cert.publicKey.export({ type: 'spki', format: 'der' });
  const s = require('net').createServer().listen(0, '127.0.0.1', () => {
    console.log(s.address().port, createHash('sha256').update(der).digest('base64'));
    s.close();
  });" "$dir/cert.pem")
[[ "$node_spki" == "$spki" ]] || fail "spki.txt holds $spki, the certificate's key hashes to $node_spki"
work="$(mktemp -d)"
engines=()
cleanup() {
  local pid
  for pid in "${engines[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$standin" stop --port "$port" >/dev/null || true
  rm -rf "$work" "$dir/requests-$port.log" "$dir/server-$port.out"
}
trap cleanup EXIT

if "$standin" status --port "$port" >/dev/null; then fail "status before start says running"; fi
"$standin" start --port "$port" >/dev/null
"$standin" status --port "$port" >/dev/null || fail "status after start does not say running"

# The engine loads the home page through the printed flags, and again with another key hash,
# where it must not get through. Both run while curl checks the pages.
mapfile -t flags < <("$standin" flags --port "$port")
[[ "${#flags[@]}" == 2 && "${flags[0]}" == "--ignore-certificate-errors-spki-list=$spki" ]] \
  || fail "flags: ${flags[*]}"
[[ -x "$engine" ]] || { fail "no engine at $engine; run scripts/setup"; exit 1; }
sandbox=()
[[ $(id -u) == 0 ]] && sandbox=(--no-sandbox)  # the engine refuses its sandbox as root
engine_dom() { # name flags... url
  local name="$1"
  shift
  timeout 40 "$engine" --headless --no-first-run --no-default-browser-check \
    --disable-background-networking --disable-component-update --disable-sync \
    --disable-extensions --password-store=basic --disable-dev-shm-usage \
    "${sandbox[@]}" --user-data-dir="$work/$name" \
    "$@" >"$work/$name.html" 2>"$work/$name.err"
}
engine_dom good "${flags[@]}" --dump-dom "https://$home/" &
engines+=($!)
engine_dom wrong "${flags[1]}" \
  --ignore-certificate-errors-spki-list=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA= \
  --dump-dom "https://$home/" &
engines+=($!)

resolve=()
for name in "$home" "www.$home" frames.example outside.example elsewhere.example; do
  resolve+=(--resolve "$name:$port:127.0.0.1")
done
tls=(--cacert "$dir/cert.pem" --pinnedpubkey "sha256//$spki" "${resolve[@]}")

# host | path | status | text the answer holds
table="$(cat <<EOF_PAGES
$home|/|200|<h1 id="heading">Quorvane stand-in</h1>
$home|/|200|id="block" class="at" style="left:0;top:0;width:400px;height:200px;background:#1E88E5"
www.$home|/|200|<h1 id="heading">Quorvane stand-in</h1>
$home|/bridge|200|const bridge = window.__VELMORA_NATIVE__;
$home|/bridge|200|<pre id="bridge"
$home|/foreign|200|href="https://elsewhere.example/"
$home|/foreign|200|href="https://outside.example/"
$home|/foreign|200|href="/redirect-foreign"
$home|/redirect-foreign|302|https://elsewhere.example/
$home|/frame|200|src="https://frames.example:$port/inner"
$home|/frame|200|<span id="frame-report">
frames.example|/inner|200|window.parent.postMessage({ kind: 'bridge-report', report }
outside.example|/anything|200|Outside the allowed hosts
$home|/text|200|<input id="field"
$home|/text|200|<span id="echo">
$home|/spa|200|history.pushState
$home|/spa/step-3|200|location.hash = 'section-'
$home|/title|200|Quorvane stand-in title
$home|/animated|200|requestAnimationFrame(tick)
$home|/slow?ms=400|200|Answered after 400 ms.
$home|/slow?ms=soon|400|ms must be a number
$home|/nowhere|404|Not found
frames.example|/|404|Not found
EOF_PAGES
)"

# One curl for every page: per page a line "status<TAB>seconds<TAB>redirect" and a body file.
declare -A index=()
args=()
urls=()
while IFS='|' read -r host path _ _; do
  url="https://$host:$port$path"
  [[ -n "${index[$url]:-}" ]] && continue
  index[$url]="${#urls[@]}"
  args+=(-o "$work/body.${#urls[@]}" "$url")
  urls+=("$url")
done <<<"$table"
curl -sS --max-time 15 "${tls[@]}" -w '%{http_code}\t%{time_total}\t%{redirect_url}\n' \
  "${args[@]}" >"$work/answers" || fail "curl could not fetch every page"
mapfile -t answers <"$work/answers"
while IFS='|' read -r host path status expected; do
  url="https://$host:$port$path"
  i="${index[$url]}"
  IFS=$'\t' read -r got_status seconds redirect <<<"${answers[$i]:-}"
  [[ "$got_status" == "$status" ]] || fail "$url: status ${got_status:-none}, expected $status"
  if [[ "$status" == 302 ]]; then
    [[ "$redirect" == "$expected" ]] || fail "$url: redirects to '$redirect', expected '$expected'"
  else
    grep -qF -- "$expected" "$work/body.$i" || fail "$url: answer lacks '$expected'"
  fi
  if [[ "$path" == "/slow?ms=400" ]]; then
    awk -v s="$seconds" 'BEGIN { exit !(s >= 0.4) }' || fail "$url answered after $seconds s"
  fi
done <<<"$table"

# A name the certificate does not hold is refused.
if curl -sS -o /dev/null "${tls[@]}" "https://elsewhere.example:$port/" 2>/dev/null; then
  fail "a name outside the certificate was accepted"
fi

for pid in "${engines[@]}"; do wait "$pid" || true; done
engines=()
grep -q '<h1 id="heading">Quorvane stand-in</h1>' "$work/good.html" \
  || fail "the engine did not show the home page: $(head -c 300 "$work/good.html")"
if grep -q 'id="heading"' "$work/wrong.html"; then
  fail "the engine trusted the server with another key hash"
fi

# The counts: curl's fetches and exactly one engine request for the home page; nothing for
# reading the counts.
status_json="$(curl -sS "${tls[@]}" "https://$home:$port/status")"
node -e "
  const [json, home] = process.argv.slice(1);
  const counts = JSON.parse(json).counts;
  const want = { [home + '/']: 2, ['www.' + home + '/']: 1, 'frames.example/inner': 1,
                 [home + '/status']: undefined };
  let ok = true;
  for (const [key, value] of Object.entries(want)) {
    if (counts[key] !== value) {
      console.error('FAIL: count of ' + key + ' is ' + counts[key] + ', expected ' + value);
      ok = false;
    }
  }
  process.exit(ok ? 0 : 1);" "$status_json" "$home" || fail "request counts"
grep -q "	$home	/title	200	" "$dir/requests-$port.log" || fail "the request log lacks /title"
reset="$(curl -sS -X POST "${tls[@]}" "https://$home:$port/status")"
node -e "process.exit(JSON.parse(process.argv[1]).total === 0 ? 0 : 1)" "$reset" \
  || fail "POST /status did not reset the counts"

"$standin" stop --port "$port" >/dev/null
if "$standin" status --port "$port" >/dev/null; then fail "status after stop says running"; fi
if curl -sS -o /dev/null --max-time 2 "${tls[@]}" "https://$home:$port/" 2>/dev/null; then
  fail "the server still answers after stop"
fi

if ((failures)); then
  echo "standin_test: $failures failure(s)" >&2
  exit 1
fi
echo "standin_test: all checks passed"
