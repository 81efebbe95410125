#!/usr/bin/env bash
# The Linux package: scripts/package builds the release flavour and writes the .deb; the test
# reads its fields and files, installs it with dpkg into an empty root, checks that the
# installed program holds no test or demo hook, starts it from that root on a virtual display
# (with no network but loopback) until its first frame is on the screen, and uninstalls it.
#   package_test.sh RELEASE_BUILD_DIR [PICTURE]
set -euo pipefail
build_dir="$1"
picture="${2:-}"  # where to keep the screen with the first frame, if anywhere
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../../.." && pwd)"
source "$top/scripts/lib/headless.sh"
source "$here/hook_names.sh"
source "$top/scripts/lib/first_frame_on_screen.sh"

work="$(mktemp -d)"
app="" QV_XVFB_PID=""
cleanup() {
  [[ -n "$app" ]] && kill "$app" 2>/dev/null || true
  [[ -n "$QV_XVFB_PID" ]] && kill "$QV_XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The hook check itself sees a name when there is one.
printf 'x\0QV_SCREENSHOT_DIR\0y' >"$work/hooked"
[[ "$(qv_hook_names "$work/hooked")" == QV_SCREENSHOT_DIR ]] || fail "the hook check misses names"

"$top/scripts/package" --deb --no-setup --build-dir "$build_dir" --out "$work/debs" \
  | tee "$work/package.log"
deb="$(sed -n 's/^package: \(.*\.deb\)$/\1/p' "$work/package.log")"
[[ -f "$deb" ]] || fail "scripts/package named no .deb"
version="$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"
arch="$(dpkg --print-architecture)"
[[ "$(basename "$deb")" == "quorvane_${version}_$arch.deb" ]] \
  || fail "the package's name $(basename "$deb") is not quorvane_${version}_$arch.deb"

# Fields: the engine, the text font and the Qt libraries the program links.
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in chromium fonts-roboto libqt6gui6 libqt6core6 libqt6dbus6 libqt6widgets6 libstdc++6; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done
[[ "$(dpkg-deb -f "$deb" Package)" == quorvane && "$(dpkg-deb -f "$deb" Version)" == "$version" ]] \
  || fail "Package/Version fields: $(dpkg-deb -f "$deb" Package Version)"

# Install into an empty root: dpkg keeps that root's own database, so dpkg -L and -r work there.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
qv_dpkg() { dpkg --root="$root" --log=/dev/null --force-not-root --force-script-chrootless "$@"; }
# The dependencies are this machine's packages, not the empty root's.
qv_dpkg --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
qv_dpkg -L quorvane >"$work/files"

program="$root/usr/lib/quorvane/quorvane"
desktop="$root/usr/share/applications/quorvane.desktop"
for file in /usr/lib/quorvane/quorvane /usr/lib/quorvane/quorvane-file-dialog /usr/bin/quorvane \
            /usr/share/applications/quorvane.desktop \
            /usr/lib/quorvane/assets/branding/logo_dark.png \
            /usr/lib/quorvane/fonts/material-icons-round.woff2; do
  grep -qx "$file" "$work/files" || fail "the package lacks $file"
done
[[ "$(readlink "$root/usr/bin/quorvane")" == ../lib/quorvane/quorvane ]] \
  || fail "/usr/bin/quorvane is not a link to the program: $(ls -l "$root/usr/bin/quorvane")"
[[ -x "$program" ]] || fail "the program is not executable"
if grep -vE '^/(usr(/(bin|lib|share)(/.*)?)?|\.)?$' "$work/files" | grep -q .; then
  fail "files outside /usr/bin, /usr/lib and /usr/share: $(grep -vE '^/(usr(/(bin|lib|share)(/.*)?)?|\.)?$' "$work/files")"
fi
for size in 16 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x$size/apps/quorvane.png"
  file "$icon" 2>/dev/null | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" \
    || fail "no ${size}x$size RGBA icon: $(file "$icon")"
done
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
for line in Type=Application Name=Quorvane Exec=quorvane Icon=quorvane Terminal=false; do
  grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
file "$program" | grep -q 'stripped$' && ! file "$program" | grep -q 'not stripped' \
  || fail "the installed program keeps its symbols: $(file "$program")"

# The installed program is the release flavour: no environment hook, and no path into the
# tree it was built from (it finds everything beside itself).
for binary in "$program" "$root/usr/lib/quorvane/quorvane-file-dialog"; do
  hooks="$(qv_hook_names "$binary")"
  [[ -z "$hooks" ]] || fail "the release $(basename "$binary") holds hooks: $(echo $hooks)"
  if strings -a "$binary" | grep -qF "$top"; then
    fail "the release $(basename "$binary") names the source tree $top"
  fi
done

# Started from the root, on a virtual display, in a network namespace of its own (loopback
# only: the release flavour would ask for the real service's host).
qv_start_xvfb "$work/xvfb.log"
mkdir -p "$work/home"
(cd "$work" && exec env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$QV_XVFB_DISPLAY" \
  QT_QPA_PLATFORM=xcb unshare -n "$root/usr/bin/quorvane" >"$work/out" 2>"$work/err") &
app=$!

# Its first frame, told from the screen: the release flavour prints nothing.
export DISPLAY="$QV_XVFB_DISPLAY"
qv_wait_first_frame 60 >/dev/null || { cat "$work/out" "$work/err"; fail "no first frame on the screen"; }
kill -0 "$app" 2>/dev/null || { cat "$work/out" "$work/err"; fail "the program ended"; }
if [[ -n "$picture" ]]; then
  xwd -root -silent >"$work/screen.xwd"
  python3 "$top/scripts/lib/screen_picture.py" png "$picture" <"$work/screen.xwd"
  echo "the screen: $picture"
fi
echo "PASS: the installed program's first frame is on the screen"
# It found its assets and fonts beside itself, and printed only the registration line.
if grep -E 'not found|could not be' "$work/err"; then fail "the program missed a resource"; fi
grep -qE '^QV_|first-frame|shown-texts' "$work/out" && fail "the program printed a test report: $(cat "$work/out")"
kill "$app"
wait "$app" 2>/dev/null || true
app=""
# The engine closes after the shell; its profile is in the scratch folder.
deadline=$((SECONDS + 30))
while pgrep -f -- "$work/home" >/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
if pids="$(pgrep -f -- "$work/home")"; then
  kill $pids 2>/dev/null || true
  fail "engine processes outlived the closed program by 30 s: $(echo $pids)"
fi

qv_dpkg -r quorvane >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left="$(find "$root" -mindepth 1 ! -type d ! -path "$root/var/lib/dpkg/*")"
[[ -z "$left" ]] || fail "files left after dpkg -r: $left"
[[ ! -e "$root/usr/lib/quorvane" ]] || fail "/usr/lib/quorvane left after dpkg -r"
echo "PASS: installed into an empty root, run to its first frame, uninstalled"
