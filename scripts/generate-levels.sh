#!/usr/bin/env bash
# Makes the catalogue's generated levels, content/Scenes/Generated/Level11.json to
# Level50.json, with `ledgerdash generate`: seeds from 2711 on, difficulty rising from
# 0 at level 11 to 1 at level 50. Each level is proven by every autopilot as it is made.
#
#   scripts/generate-levels.sh [--exe PATH]           write them
#   scripts/generate-levels.sh --check [--exe PATH]   make them again in a scratch folder
#                                                     and fail when any differs
#
# PATH is a built ledgerdash (default: build/release/app/ledgerdash).
set -euo pipefail
cd "$(dirname "$0")/.."

readonly FIRST_SEED=2711 FIRST_NUMBER=11 COUNT=40
check=0
exe=build/release/app/ledgerdash
while [[ $# -gt 0 ]]; do
  case "$1" in
    --check) check=1 ;;
    --exe) exe="$2"; shift ;;
    --exe=*) exe="${1#--exe=}" ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "generate-levels.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
if [[ ! -x "$exe" ]]; then
  echo "generate-levels.sh: no ledgerdash at $exe (build it, or give --exe PATH)" >&2
  exit 2
fi

target=content/Scenes/Generated
out="$target"
if [[ $check -eq 1 ]]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"
"$exe" generate --content content --seed $FIRST_SEED --count $COUNT --number $FIRST_NUMBER \
  --difficulty 0 --difficulty-to 1 --out-dir "$out" >"$out/generate.log" || {
  cat "$out/generate.log" >&2
  exit 1
}
if [[ $check -eq 0 ]]; then
  rm -f "$out/generate.log"
  echo "generate-levels.sh: wrote $COUNT levels to $target"
  exit 0
fi
rm -f "$out/generate.log"
if ! diff -r -q "$target" "$out" >/dev/null; then
  echo "generate-levels.sh: the generated levels in $target differ from what the generator makes now:" >&2
  diff -r -q "$target" "$out" >&2 || true
  echo "run scripts/generate-levels.sh to make them again (and review the change)" >&2
  exit 1
fi
echo "generate-levels.sh: the $COUNT generated levels are unchanged"
