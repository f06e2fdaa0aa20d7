#!/usr/bin/env bash
# Checks that every C++ file of the repository is as clang-format (.clang-format) writes
# it. Without clang-format the check says so and succeeds.
#   scripts/check-format.sh          check every tracked .cpp and .h file
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "format: clang-format is not installed (scripts/setup.sh installs it); skipped"
  exit 0
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h')
# One clang-format run over every file; it names each line it would change.
if ! report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  grep -o '^[^: ]*\.\(cpp\|h\):' <<<"$report" | sort -u | while read -r f; do
    echo "format: ${f%:} differs from clang-format's layout (clang-format -i ${f%:})"
  done
  exit 1
fi
echo "format: passed (${#files[@]} files)"
