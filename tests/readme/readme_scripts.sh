#!/usr/bin/env bash
# Every script the README names (scripts/...) exists and is executable, on disk and, in a git
# checkout, in the repository too: a fresh clone gets the repository's mode, not ours.
#   readme_scripts.sh TREE   checks TREE/README.md against TREE
set -uo pipefail
tree="$1"
readme="$tree/README.md"
[[ -f "$readme" ]] || { echo "FAIL: no $readme"; exit 1; }
mapfile -t names < <(grep -oE 'scripts/[A-Za-z0-9_./-]*[A-Za-z0-9_]' "$readme" | sort -u)
((${#names[@]})) || { echo "FAIL: $readme names no script"; exit 1; }
in_git=0
git -C "$tree" rev-parse --is-inside-work-tree >/dev/null 2>&1 && in_git=1
bad=0
for name in "${names[@]}"; do
  file="$tree/$name"
  if [[ ! -f "$file" ]]; then
    echo "FAIL: README.md names $name, which does not exist"
    bad=1
  elif [[ ! -x "$file" ]]; then
    echo "FAIL: README.md names $name, which is not executable"
    bad=1
  elif ((in_git)); then
    mode="$(git -C "$tree" ls-files -s -- "$name" | cut -d' ' -f1)"
    if [[ -n "$mode" && "$mode" != 100755 ]]; then
      echo "FAIL: $name has mode ${mode#100} in the repository (git update-index --chmod=+x)"
      bad=1
    fi
  fi
done
((bad)) && exit 1
echo "PASS: ${#names[@]} scripts named by README.md are executable: ${names[*]}"
