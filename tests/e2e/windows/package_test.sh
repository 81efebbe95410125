#!/usr/bin/env bash
# The Windows package: the built program packed by scripts/package, unpacked into an empty
# folder and run from there under Wine, shows its first frame and the start-up error overlay
# (there is no WebView2 runtime under Wine), so nothing outside the zip is needed.
#   package_test.sh BUILT_EXE_FOLDER [PICTURE]
set -euo pipefail
from="$1"
picture="${2:-}"  # where to keep the screen's picture, if anywhere
source "$(cd "$(dirname "$0")" && pwd)/program_screen.sh"

"$top/scripts/package" --windows --from "$from" --out "$work/package" | tee "$work/package.log"
zip_file="$(sed -n 's/^package: \(.*\.zip\)$/\1/p' "$work/package.log")"
[[ -f "$zip_file" ]] || { echo "FAIL: scripts/package named no zip"; exit 1; }
version="$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")"
[[ "$(basename "$zip_file")" == "quorvane-windows-$version.zip" ]] \
  || { echo "FAIL: the zip's name $(basename "$zip_file") lacks the version $version"; exit 1; }

mkdir "$work/unpacked"
unzip -q "$zip_file" -d "$work/unpacked"
folder="$work/unpacked/quorvane-windows-$version"
[[ -d "$folder" ]] || { echo "FAIL: no folder quorvane-windows-$version in the zip"; exit 1; }
for file in quorvane.exe WebView2Loader.dll README.txt assets/branding/logo_dark.png \
            Roboto-Regular.ttf material-icons-round.ttf; do
  [[ -s "$folder/$file" ]] || { echo "FAIL: the zip lacks $file"; exit 1; }
done
grep -q "WebView2 Runtime" "$folder/README.txt" && grep -q "Windows 10" "$folder/README.txt" \
  || { echo "FAIL: README.txt does not say what Windows needs"; cat "$folder/README.txt"; exit 1; }

# The exe's own resources: the icon and the version.
x86_64-w64-mingw32-windres -i "$folder/quorvane.exe" -O rc -o "$work/resources.rc"
icons="$(grep -A2 'RT_GROUP_ICON' "$work/resources.rc" | sed -n 's/.*Has \([0-9]*\) elements.*/\1/p')"
((${icons:-0} >= 3)) || { echo "FAIL: the exe's icon has ${icons:-no} sizes"; exit 1; }
grep -qE "VALUE \"ProductVersion\", \"$version\"" "$work/resources.rc" \
  || { echo "FAIL: the exe's version resource does not say $version"; exit 1; }

cd "$folder"
qv_start_program ./quorvane.exe
wait_for_line '^first-frame-realtime-ns: [0-9]+' 90
# Whichever message the program gives for a browser it cannot start, with its Retry button.
message='Unable to start WebView: |Microsoft Edge WebView2 Runtime is required\. Install it, then tap Retry\.'
wait_for_line "^shown-texts: .*($message).* Retry([^.]|$)" 60
grep -E "^shown-texts: .*($message)" "$work/out" | tail -n 1
qv_check_retry_button "$picture"
