#!/usr/bin/env bash
# Checks that the C++ files listed in scripts/formatted-files.txt are as clang-format
# (.clang-format) writes them. The list holds the files that were already formatted
# when the check came in; a file joins it once it is formatted. Without clang-format
# the check says so and succeeds.
#   scripts/check-format.sh          check the listed files
#   scripts/check-format.sh --list   print every C++ file that is formatted now
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "format: clang-format is not installed (scripts/setup.sh installs it); skipped"
  exit 0
fi

if [ "${1:-}" = "--list" ]; then
  git ls-files '*.cpp' '*.h' | while read -r f; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 && echo "$f"
  done
  exit 0
fi

files=()
while read -r f; do
  case "$f" in ''|'#'*) continue ;; esac
  [ -f "$f" ] && files+=("$f")
done <scripts/formatted-files.txt
# One clang-format run over every listed file; it names each line it would change.
if ! report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  grep -o '^[^: ]*\.\(cpp\|h\):' <<<"$report" | sort -u | while read -r f; do
    echo "format: ${f%:} differs from clang-format's layout (clang-format -i ${f%:})"
  done
  exit 1
fi
echo "format: passed (${#files[@]} files)"
