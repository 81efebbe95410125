#!/usr/bin/env bash
# The checker on made-up trees (it must see each fault), then on this checkout.
#   readme_scripts_test.sh CHECKOUT
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/readme_scripts.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# case name | mode of scripts/run on disk | mode in git ("-" for no git) | expected status
cases=(
  "all executable|755|-|0"
  "not executable on disk|644|-|1"
  "executable on disk, 644 in the repository|755|644|1"
  "executable in both|755|755|0"
  "named but missing|missing|-|1"
)
failed=0 n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name disk repo expected <<<"$row"
  tree="$work/$((++n))"
  mkdir -p "$tree/scripts/lib"
  printf 'Run `scripts/run`, then `scripts/lib/tool --help`.\n' >"$tree/README.md"
  printf '#!/bin/sh\n' >"$tree/scripts/lib/tool"
  chmod 755 "$tree/scripts/lib/tool"
  if [[ "$disk" != missing ]]; then
    printf '#!/bin/sh\n' >"$tree/scripts/run"
  fi
  if [[ "$repo" != - ]]; then
    git -C "$tree" init -q
    git -C "$tree" add README.md scripts
    git -C "$tree" update-index --chmod="$([[ $repo == 755 ]] && echo +x || echo -x)" scripts/run
  fi
  [[ "$disk" != missing ]] && chmod "$disk" "$tree/scripts/run"
  "$check" "$tree" >"$work/out" 2>&1
  status=$?
  if [[ "$status" -ne "$expected" ]]; then
    echo "FAIL: $name: status $status, expected $expected"
    cat "$work/out"
    failed=1
  fi
done
((failed)) && exit 1
echo "PASS: the checker sees each fault"
"$check" "$1"
