#!/usr/bin/env python3
"""Sums up a ctest run per test program: how many tests passed, failed and were
skipped, with the reasons the skipped ones gave, then the failed tests by name.

    scripts/test-summary.py RESULTS.xml TESTS.json [--failed-output LINES]

RESULTS.xml is what `ctest --output-junit` wrote; TESTS.json is what
`ctest --show-only=json-v1` prints, which names the program that runs each test.
--failed-output also prints the last LINES lines of the first few failed tests'
output, for a log that is all one has (CI)."""
import argparse
import collections
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

MAX_FAILED_NAMES = 20
MAX_FAILED_OUTPUTS = 5


def short_name(name):
    # A parameterised test's name ends in a comment with its parameter's bytes.
    return name.split("  # ", 1)[0]


def skip_reason(output):
    # GoogleTest writes "file:line: Skipped", then the message, then "[  SKIPPED ] name".
    match = re.search(r": Skipped\n(.*?)\n?\[  SKIPPED \]", output or "", re.S)
    reason = match.group(1).strip() if match else ""
    return reason.splitlines()[0] if reason else "no reason given"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("tests")
    parser.add_argument("--failed-output", type=int, default=0, metavar="LINES")
    args = parser.parse_args()

    try:
        cases = ET.parse(args.results).getroot().iter("testcase")
        with open(args.tests, encoding="utf-8") as f:
            listed = json.load(f)["tests"]
    except (OSError, ET.ParseError, ValueError, KeyError) as e:
        sys.exit(f"test-summary: no test results to sum up ({e})")
    program_of = {t["name"]: os.path.basename(t["command"][0]) for t in listed if t.get("command")}

    # The programs in the order ctest lists them (the layers, bottom up).
    counts = {}
    for program in program_of.values():
        counts.setdefault(program, {"passed": 0, "failed": 0, "skipped": 0})
    reasons = collections.defaultdict(collections.Counter)
    failed = []
    for case in cases:
        name = case.get("name", "")
        program = program_of.get(name, "other")
        row = counts.setdefault(program, {"passed": 0, "failed": 0, "skipped": 0})
        status = case.get("status")
        if status == "run":
            row["passed"] += 1
        elif status in ("notrun", "disabled"):
            row["skipped"] += 1
            reason = "disabled" if status == "disabled" else skip_reason(case.findtext("system-out"))
            reasons[program][reason] += 1
        else:
            row["failed"] += 1
            failed.append((f"{program} {short_name(name)}", case.findtext("system-out") or ""))

    width = max([len("test program")] + [len(p) for p in counts])
    print(f"{'test program':<{width}}  passed  failed  skipped")
    for program, row in counts.items():
        if not any(row.values()):
            continue
        why = "; ".join(f"{r} ({n})" for r, n in reasons[program].most_common())
        line = f"{program:<{width}}  {row['passed']:6d}  {row['failed']:6d}  {row['skipped']:7d}"
        print(f"{line}  {why}" if why else line)
    if args.failed_output > 0:
        for name, output in failed[:MAX_FAILED_OUTPUTS]:
            print(f"--- {name}: the end of its output")
            print("\n".join(output.rstrip().splitlines()[-args.failed_output:]))
    for name, _ in failed[:MAX_FAILED_NAMES]:
        print(f"FAILED  {name}")
    if len(failed) > MAX_FAILED_NAMES:
        print(f"FAILED  and {len(failed) - MAX_FAILED_NAMES} more")


if __name__ == "__main__":
    main()
