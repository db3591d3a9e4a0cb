#!/usr/bin/env python3
"""Sums gcov's JSON counters over every object: a function (file, first line, name) counts as
called when any object that compiled it called it. Writes uncalled.txt (per source file of
engine/ and plugin/, its never-called functions) and summary.txt (per folder and in total)."""
import argparse
import collections
import json
import os
import sys

ROOTS = ("engine/", "plugin/")


def is_test_code(path):
    name = os.path.basename(path)
    return name.endswith("_test.cpp") or "TestSupport" in name or "Testing" in name or "/testing/" in path


def load(folder, top):
    calls = collections.defaultdict(int)
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as stream:
            for line in stream:
                line = line.strip()
                if not line:
                    continue
                try:
                    document = json.loads(line)
                except json.JSONDecodeError:
                    continue
                for entry in document.get("files", []):
                    path = os.path.normpath(os.path.join(document.get("current_working_directory", ""), entry["file"]))
                    if not path.startswith(top + os.sep):
                        continue
                    relative = os.path.relpath(path, top)
                    if not relative.startswith(ROOTS) or is_test_code(relative):
                        continue
                    for function in entry.get("functions", []):
                        key = (relative, function["start_line"], function.get("demangled_name", function["name"]))
                        calls[key] += function["execution_count"]
    return calls


def folder_of(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--top", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("json_folder")
    args = parser.parse_args()
    top = os.path.realpath(args.top)
    calls = load(args.json_folder, top)
    if not calls:
        print("coverage: no counters found (was the suite run in the coverage build?)", file=sys.stderr)
        return 1

    by_file = collections.defaultdict(list)
    for (path, line, name), count in calls.items():
        by_file[path].append((line, name, count))
    with open(os.path.join(args.out, "uncalled.txt"), "w", encoding="utf-8") as stream:
        for path in sorted(by_file):
            uncalled = sorted((line, name) for line, name, count in by_file[path] if count == 0)
            if not uncalled:
                continue
            stream.write("%s: %d of %d never called\n" % (path, len(uncalled), len(by_file[path])))
            for line, name in uncalled:
                stream.write("  %d %s\n" % (line, name))

    folders = collections.defaultdict(lambda: [0, 0, 0])
    for path, functions in by_file.items():
        for key in (path.split("/")[0], folder_of(path)):
            entry = folders[key]
            entry[0] += len(functions)
            entry[1] += sum(1 for f in functions if f[2] > 0)
            entry[2] += 1 if any(f[2] == 0 for f in functions) else 0
    with open(os.path.join(args.out, "summary.txt"), "w", encoding="utf-8") as stream:
        stream.write("%-28s %9s %9s %9s %8s %s\n" % ("folder", "functions", "called", "never", "called%", "files with a never-called function"))
        for key in sorted(folders, key=lambda k: (k.split("/")[0], "/" in k, k)):
            total, called, files = folders[key]
            stream.write("%-28s %9d %9d %9d %7.1f%% %d\n" % (key, total, called, total - called, 100.0 * called / total, files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
