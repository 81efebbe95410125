#!/usr/bin/env bash
# The Windows installer under Wine, in an empty prefix of its own: refusals of what it must not
# do, a silent install (files, Start-menu shortcut stamped by the program, the Apps & features
# entry, the WebView2 check), the installed program's first frame, the uninstaller keeping the
# user's data, then removing it when asked, and nothing else.
#   installer_test.sh BUILT_EXE_FOLDER [PICTURE]
set -Eeuo pipefail
# A command that fails where nothing tests it ends the test: say which, or the run only shows
# that it failed.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR
from="$1"
picture="${2:-}"  # where to keep the screen's picture, if anywhere
# Wine would copy every Start-menu shortcut into the Linux desktop's menus.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
source "$(cd "$(dirname "$0")" && pwd)/program_screen.sh"

fail() {
  echo "FAIL: $*"
  exit 1
}

"$top/scripts/package" --windows --from "$from" --out "$work/package" >"$work/package.log"
version="$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"
setup="$(sed -n 's/^package: \(.*-setup\.exe\)$/\1/p' "$work/package.log")"
[[ "$setup" == "$work/package/quorvane-windows-$version-setup.exe" && -s "$setup" ]] \
  || { cat "$work/package.log"; fail "scripts/package named no installer quorvane-windows-$version-setup.exe"; }
zip_file="$(sed -n 's/^package: \(.*\.zip\)$/\1/p' "$work/package.log")"
mkdir "$work/unpacked"
unzip -q "$zip_file" -d "$work/unpacked"
packed="$work/unpacked/quorvane-windows-$version"

# A new prefix with a wineserver of its own, kept for the test; on the run's display.
export WINEPREFIX="$work/prefix"
qv_wine_prefix
setsid "$qv_wineserver" -p </dev/null >/dev/null 2>&1 &
trap '"$qv_wineserver" -k 2>/dev/null || true; qv_cleanup' EXIT

# The folders as Windows names them, and where they are here.
folder() { "$qv_wine" cmd /c echo "%$1%" </dev/null | tr -d '\r'; }
unix() { "$qv_wine" winepath -u "$1" </dev/null 2>/dev/null | tr -d '\r'; }
local_app="$(folder LOCALAPPDATA)"
install_dir="$local_app\\Programs\\Quorvane"
data_dir="$local_app\\Quorvane"
programs="$(folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs"
shortcut="$programs\\Quorvane.lnk"
install_unix="$(unix "$install_dir")"
data_unix="$(unix "$data_dir")"
programs_unix="$(unix "$programs")"
shortcut_unix="$programs_unix/Quorvane.lnk"
[[ -d "$programs_unix" && "$install_unix" == "$WINEPREFIX"/* ]] \
  || fail "the prefix's folders are not where Windows names them: $programs_unix, $install_unix"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
webview2='Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

# run NAME PROGRAM [ARGS...]: status in $status, output in $work/NAME.out and .err. A window
# waiting for an answer where none may show would hang: the time limit ends it as a failure.
run() {
  local name="$1"
  shift
  status=0
  timeout 60 "$qv_wine" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err" || status=$?
}
expect() { # NAME STATUS PATTERN: the run ended with STATUS and said PATTERN on stderr
  [[ "$status" == "$2" ]] || { cat "$work/$1.err"; fail "$1 ended with status $status, not $2"; }
  grep -qE -- "$3" "$work/$1.err" || { cat "$work/$1.err"; fail "$1 did not say '$3'"; }
}
reg_value() { # NAME: the value of the uninstall entry, as reg prints it
  "$qv_wine" reg query "$key" /v "$1" </dev/null 2>/dev/null | tr -d '\r' \
    | sed -n "s/^ *$1 \+REG_[A-Z_]\+ \+//p"
}
has_key() { "$qv_wine" reg query "$1" </dev/null >/dev/null 2>&1; }
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }
nothing_installed() { # NAME
  [[ ! -e "$install_unix" ]] || fail "$1: $install_unix exists"
  [[ ! -e "$shortcut_unix" ]] || fail "$1: the shortcut exists"
  ! has_key "$key" || fail "$1: the uninstall entry exists"
}
# waits for the uninstaller's last line: Windows' way of running it returns at once and the
# uninstaller goes on from a copy of itself.
uninstall_and_wait() { # NAME ARGS...
  local name="$1" deadline=$((SECONDS + 120))
  shift
  run "$name" "$install_unix/uninstall.exe" "$@"
  [[ "$status" == 0 ]] || { cat "$work/$name.err"; fail "$name ended with status $status"; }
  until grep -q "uninstalled Quorvane from" "$work/$name.err"; do
    ((SECONDS < deadline)) || { cat "$work/$name.err"; fail "$name did not finish"; }
    sleep 0.1
  done
}

# Wine says which Windows it is as its prefix is set: Windows 7 is refused, then it is 10.
windows_version() { "$qv_wine" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$1" /f </dev/null >/dev/null; }
windows_version win7
run old-windows "$setup" /S
expect old-windows 2 "Quorvane needs Windows 10 or later"
nothing_installed old-windows
windows_version win10

# Arguments it does not take, and another folder than its own. Silent (/S) each time: else
# the refusal is a message box that waits for the user.
n=0
refused_setup() { # PATTERN ARGS...
  local pattern="$1"
  shift
  n=$((n + 1))
  run "refused-$n" "$setup" "$@"
  expect "refused-$n" 2 "$pattern"
  nothing_installed "refused-$n ($*)"
}
refused_setup 'Unknown argument "/X"' /S /X
refused_setup 'Unknown argument "/s"' /S /s
refused_setup 'Unknown argument "-S"' /S -S
refused_setup 'Unknown argument "/REMOVEDATA"' /S /REMOVEDATA
refused_setup 'installs into .* only; /D= cannot choose another folder \(C:\\windows\)' /S '/D=C:\windows'
refused_setup '/D= cannot choose another folder' /S "/D=$local_app\\Quorvane"
echo "PASS: the installer refuses Windows 7, unknown arguments and other folders, installing nothing"

run install "$setup" /S
expect install 0 "installed Quorvane $version in "
grep -qE "shortcut \"$(printf '%s' "$shortcut" | sed 's/[\\.]/\\&/g')\" (was given|now carries) the ID Quorvane\.Desktop" "$work/install.err" \
  || { cat "$work/install.err"; fail "the program did not stamp the Start-menu shortcut"; }
grep -q "WebView2 Runtime is missing: Quorvane needs it; get it from https://developer.microsoft.com/microsoft-edge/webview2/" \
  "$work/install.err" || { cat "$work/install.err"; fail "no word on the missing WebView2 runtime"; }
# Exactly the zip's files but its README, byte for byte, and the uninstaller.
expected="$( (listing "$packed" | grep -vx './README.txt'; echo ./uninstall.exe) | LC_ALL=C sort)"
[[ "$(listing "$install_unix")" == "$expected" ]] \
  || { diff <(echo "$expected") <(listing "$install_unix") || true; fail "the installed files differ from the zip's"; }
bytes=0
while read -r file; do
  [[ -d "$packed/$file" ]] && continue
  cmp -s "$packed/$file" "$install_unix/$file" || fail "$file differs from the zip's"
  bytes=$((bytes + $(stat -c %s "$packed/$file")))
done < <(listing "$packed" | grep -vx './README.txt')
[[ -s "$shortcut_unix" ]] || fail "no Start-menu shortcut at $shortcut"
declare -A want=(
  [DisplayName]="Quorvane" [DisplayVersion]="$version" [Publisher]="Quorvane"
  [DisplayIcon]="$install_dir\\quorvane.exe,0" [InstallLocation]="$install_dir"
  [UninstallString]="\"$install_dir\\uninstall.exe\""
  [QuietUninstallString]="\"$install_dir\\uninstall.exe\" /S"
  [EstimatedSize]="$(printf '0x%x' $(((bytes + 1023) / 1024)))" [NoModify]=0x1 [NoRepair]=0x1
)
for name in "${!want[@]}"; do
  value="$(reg_value "$name")"
  [[ "$value" == "${want[$name]}" ]] || fail "the uninstall entry's $name is '$value', not '${want[$name]}'"
done
echo "PASS: silent install: the zip's files, the stamped shortcut, the uninstall entry (${#want[@]} values)"

# The installed program, from its folder, shows its first frame: the missing runtime's overlay.
pushd "$install_unix" >/dev/null
qv_start_program ./quorvane.exe
popd >/dev/null
wait_for_line '^first-frame-realtime-ns: [0-9]+' 90
message='Unable to start WebView: |Microsoft Edge WebView2 Runtime is required\. Install it, then tap Retry\.'
wait_for_line "^shown-texts: .*($message).* Retry([^.]|$)" 60
qv_check_retry_button "$picture"
kill "$pid"
wait "$pid" || true
pid=""

# The program stamps no shortcut outside the Start menu's Programs folder, nor one that a link
# in it leads out of, and leaves them as they were.
mkdir "$WINEPREFIX/drive_c/outside"
cp "$shortcut_unix" "$WINEPREFIX/drive_c/outside/Quorvane.lnk"
ln -s "$WINEPREFIX/drive_c/outside" "$programs_unix/linked"
for case in "C:\\outside\\Quorvane.lnk|not inside the Start menu's Programs folder" \
            "$programs\\linked\\Quorvane.lnk|really lies at .*outside the Programs folder" \
            "$programs\\..\\..\\..\\..\\..\\..\\..\\outside\\Quorvane.lnk|goes through '\\.' or '\\.\\.'"; do
  run stamp-refused "$install_unix/quorvane.exe" --stamp-shortcut "${case%%|*}"
  expect stamp-refused 2 "refused to stamp the shortcut: .*${case#*|}"
  cmp -s "$shortcut_unix" "$WINEPREFIX/drive_c/outside/Quorvane.lnk" \
    || fail "the refused stamp of ${case%%|*} changed the shortcut"
done
run stamp-alone "$install_unix/quorvane.exe" --stamp-shortcut
expect stamp-alone 2 "--stamp-shortcut needs the shortcut's path"
rm "$programs_unix/linked"
echo "PASS: the program refuses to stamp shortcuts outside the Start menu and leaves them alone"

# The runtime's keys, per user and per machine, as an installer run over the installed one
# finds them.
for case in "HKCU\\Software\\$webview2|0.0.0.0|is missing" \
            "HKCU\\Software\\$webview2|120.0.2210.91|WebView2 Runtime 120\\.0\\.2210\\.91 found" \
            "HKLM\\SOFTWARE\\WOW6432Node\\$webview2|119.0.2151.97|WebView2 Runtime 119\\.0\\.2151\\.97 found"; do
  IFS='|' read -r runtime_key pv said <<<"$case"
  "$qv_wine" reg add "$runtime_key" /v pv /t REG_SZ /d "$pv" /f </dev/null >/dev/null
  run reinstall "$setup" /S
  expect reinstall 0 "$said"
  "$qv_wine" reg delete "$runtime_key" /f </dev/null >/dev/null
done
echo "PASS: the WebView2 check finds the runtime per user and per machine, and not at 0.0.0.0"

# Uninstallers that must not run: an unknown argument, and a copy outside the install folder.
run un-refused "$install_unix/uninstall.exe" /S /KEEP "_?=$install_dir"
expect un-refused 2 'Unknown argument "/KEEP": this program takes /S /NCRC /REMOVEDATA'
[[ "$(listing "$install_unix")" == "$expected" ]] && has_key "$key" \
  || fail "a refused uninstaller removed something"
mkdir "$WINEPREFIX/drive_c/elsewhere"
cp "$install_unix/uninstall.exe" "$WINEPREFIX/drive_c/elsewhere/"
echo "not ours" >"$WINEPREFIX/drive_c/elsewhere/quorvane.exe"
run un-elsewhere "$WINEPREFIX/drive_c/elsewhere/uninstall.exe" /S "_?=C:\\elsewhere"
expect un-elsewhere 2 "removes Quorvane from .* only, not from C:\\\\elsewhere"
[[ "$(cat "$WINEPREFIX/drive_c/elsewhere/quorvane.exe")" == "not ours" ]] \
  || fail "the uninstaller's copy removed a file outside the install folder"

# The uninstall as Windows runs it: everything installed goes; the user's data (planted as the
# program keeps it) and the user's own file in the install folder stay.
mkdir -p "$data_unix/WebView2/Default"
echo "the user's" >"$data_unix/planted.txt"
echo "a sign-in" >"$data_unix/WebView2/Default/Cookies"
echo "the user's" >"$install_unix/notes.txt"
data_before="$(listing "$data_unix")"
quiet="$(reg_value QuietUninstallString)"
[[ "$quiet" == "\"$install_dir\\uninstall.exe\" /S" ]] || fail "QuietUninstallString is '$quiet'"
uninstall_and_wait uninstall /S
[[ "$(listing "$install_unix")" == "./notes.txt" ]] \
  || fail "the uninstaller left $(listing "$install_unix" | grep -vx ./notes.txt | tr '\n' ' ')or took the user's file"
[[ ! -e "$shortcut_unix" && -d "$programs_unix" ]] || fail "the shortcut stays, or the Programs folder went"
! has_key "$key" || fail "the uninstall entry stays"
[[ "$(listing "$data_unix")" == "$data_before" ]] || fail "the uninstaller changed the user's data"
[[ "$(cat "$data_unix/planted.txt" "$data_unix/WebView2/Default/Cookies")" == "the user's"$'\n'"a sign-in" ]] \
  || fail "the user's data files changed"
if grep -q "removed the data" "$work/uninstall.err"; then fail "the uninstaller says it removed the data"; fi
echo "PASS: the uninstaller removes what it installed and keeps the user's data and files"

# Asked to, it removes the data folder too, and only that folder.
rm "$install_unix/notes.txt"
run install-again "$setup" /S
expect install-again 0 "installed Quorvane"
local_app_unix="$(unix "$local_app")"
mkdir "$local_app_unix/Quorvane-other"
echo "not ours" >"$local_app_unix/Quorvane-other/keep.txt"
uninstall_and_wait uninstall-data /S /REMOVEDATA
grep -q "removed the data in $(printf '%s' "$data_dir" | sed 's/[\\.]/\\&/g')" "$work/uninstall-data.err" \
  || { cat "$work/uninstall-data.err"; fail "the uninstaller did not say it removed the data"; }
[[ ! -e "$data_unix" ]] || fail "the data folder stays after /REMOVEDATA"
[[ ! -e "$install_unix" ]] || fail "the install folder stays: $(listing "$install_unix" | tr '\n' ' ')"
[[ "$(cat "$local_app_unix/Quorvane-other/keep.txt")" == "not ours" && -d "$local_app_unix/Programs" ]] \
  || fail "the uninstaller removed more than the data folder"
nothing_installed uninstall-data
echo "PASS: asked to, the uninstaller removes the user's data folder and nothing beside it"

# Links to the folder beside it, inside the data folder and as the data folder itself: the
# uninstaller never follows them. Windows removes a link to a folder; Wine cannot, so there a
# link may stay, and the uninstaller says so.
keep_intact() { # WHAT
  [[ "$(cat "$local_app_unix/Quorvane-other/keep.txt" 2>/dev/null)" == "not ours" ]] \
    || fail "$1: the uninstaller followed a link out of the data folder"
}
run install-link "$setup" /S
expect install-link 0 "installed Quorvane"
mkdir -p "$data_unix/sub"
echo "the user's" >"$data_unix/sub/planted.txt"
ln -s "$local_app_unix/Quorvane-other" "$data_unix/sub/linked"
uninstall_and_wait uninstall-link-inside /S /REMOVEDATA
keep_intact "a link inside"
if [[ -e "$data_unix" || -L "$data_unix" ]]; then
  [[ "$(listing "$data_unix")" == $'./sub\n./sub/linked' ]] \
    || fail "a link inside: the uninstaller left $(listing "$data_unix" | tr '\n' ' ')"
  grep -q "some of the data in .* stays" "$work/uninstall-link-inside.err" \
    || fail "a link inside: the uninstaller does not say that data stays"
  rm -r "$data_unix"
fi

run install-link "$setup" /S
expect install-link 0 "installed Quorvane"
ln -s "$local_app_unix/Quorvane-other" "$data_unix"
uninstall_and_wait uninstall-link /S /REMOVEDATA
keep_intact "the data folder as a link"
if grep -q "removed the link .*, not what it leads to" "$work/uninstall-link.err"; then
  [[ ! -L "$data_unix" ]] || fail "the uninstaller says it removed the link, which stays"
else
  grep -q "is a link that could not be removed; what it leads to stays" "$work/uninstall-link.err" \
    && [[ -L "$data_unix" ]] || { cat "$work/uninstall-link.err"; fail "no word on the linked data folder"; }
fi
echo "PASS: the uninstaller never follows a link out of the data folder"
