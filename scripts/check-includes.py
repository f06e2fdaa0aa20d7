#!/usr/bin/env python3
"""Checks that includes between the project's folders follow scripts/include-rules.txt.

A file may include headers of its own folder and of the folders its folder's rule
lists; anything else is a back-up include and fails the check, unless the rules'
exceptions list names that exact file and header. A folder's `internal/` folder holds
the headers that are only its own business: it shares its folder's rule, the two may
include each other, and other folders reach it only through a rule that names an
`internal` folder (`engine/*` does not cover `engine/tween/internal`). Prints each bad include as
`file: includes header (folder -> folder)` and exits 1 when there is one.
  scripts/check-includes.py [root]
"""
import fnmatch
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_rules(path):
    allowed, exceptions = {}, set()
    section = "rules"
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for raw in lines:
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line == "[exceptions]":
            section = "exceptions"
        elif section == "rules":
            folder, _, targets = line.partition(":")
            allowed[folder.strip()] = targets.split()
        else:
            source, _, header = line.partition("->")
            exceptions.add((source.strip(), header.strip()))
    return allowed, exceptions


def is_internal(folder):
    return "internal" in folder.split("/")


def home(folder):
    # An internal folder belongs to the folder it sits in.
    return folder[: -len("/internal")] if folder.endswith("/internal") else folder


def matches(pattern, folder):
    # "a/*" covers every folder below a, but internal ones only when the pattern names one.
    if is_internal(folder) != is_internal(pattern):
        return False
    if "*" in pattern:
        return fnmatch.fnmatchcase(folder, pattern)
    return folder == pattern


def rule_for(allowed, folders, source):
    # A folder's own rule, else the first "parent/*" rule that covers it.
    if source in allowed:
        return allowed[source]
    for folder in folders:
        if folder.endswith("/*") and matches(folder, source):
            return allowed[folder]
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    allowed, exceptions = read_rules(os.path.join(root, "scripts", "include-rules.txt"))
    folders = sorted(allowed, key=len, reverse=True)
    # Headers are named from the root; only those of a ruled folder count.
    known_roots = {f.split("/")[0] for f in folders}
    bad, used = [], set()
    for top in sorted(known_roots):
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root)
                source = os.path.dirname(path)
                rule = rule_for(allowed, folders, home(source))
                if rule is None:
                    bad.append(f"{path}: its folder {source} has no rule")
                    continue
                text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
                for header in INCLUDE.findall(text):
                    target = os.path.dirname(header)
                    if header.split("/")[0] not in known_roots or home(target) == home(source):
                        continue
                    if any(matches(p, target) for p in rule):
                        continue
                    if (path, header) in exceptions:
                        used.add((path, header))
                        continue
                    bad.append(f"{path}: includes {header} ({source} -> {target})")
    for source, header in sorted(exceptions - used):
        bad.append(f"scripts/include-rules.txt: the exception {source} -> {header} no longer occurs; remove it")
    for line in bad:
        print(line)
    if bad:
        print(f"include rules: {len(bad)} problem(s)")
        return 1
    print(f"include rules: passed ({len(used)} listed exception(s) left)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
