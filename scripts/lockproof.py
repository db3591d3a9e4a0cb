#!/usr/bin/env python3
"""Removes the locks the render, blend and driver threads need, one at a time, and runs the ThreadSanitizer entries against each.

For every lock: take it out of its file, rebuild the entries in the ThreadSanitizer build, run
each entry whole the given number of times, put the file back, and print per run whether it
reported, with the test that ran and the first frame of the first report; a lock is noticed when
some entry reported in every one of its runs, and the exit status is 0 when every lock is. A first line runs the
untouched tree, whose entries must report nothing. Run it in a clean checkout with a configured
build-tsan; every file is restored whatever happens, and the entries are rebuilt from it at the end.

    python3 scripts/lockproof.py [--build DIR] [--runs N] [--entry NAME ...] [--only SUBSTRING]
"""
import argparse
import os
import re
import subprocess
import sys

from mutants import bad_pattern, planted

# (name, file, [(text, replacement), ...])
LOCKS = [
    ('resultMutex', 'engine/render/RenderThread.cpp',
     [('std::lock_guard<std::recursive_mutex> lock(resultMutex);\n        resultList.retainChangeLevel(0);',
       'resultList.retainChangeLevel(0);')]),
    ('lendMutex', 'engine/render/RenderTargetBlend.cpp',
     [('std::lock_guard<std::mutex> lock(lendMutex);\n    ++openLends;', '++openLends;'),
      ('std::lock_guard<std::mutex> lock(lendMutex);\n        int& lends', 'int& lends')]),
    ('runLock', 'engine/cuda/standin/WorkerPool.cpp', [('std::lock_guard<std::mutex> oneRun(runLock);\n', '')]),
]

REPORT = re.compile(r'WARNING: ThreadSanitizer: (.*?) \(pid')
FRAME = re.compile(r'^\s+#0 (.*)$')
RUNNING = re.compile(r'^\[ RUN      \] (\S+)')


def first_report(output):
    """The number of reports, and the test, kind and first frame of the first."""
    count, test, first = 0, '', None
    lines = output.splitlines()
    for number, line in enumerate(lines):
        running = RUNNING.match(line)
        if running and first is None:
            test = running.group(1)
        report = REPORT.search(line)
        if not report:
            continue
        count += 1
        if first is None:
            frame = next((FRAME.match(l) for l in lines[number + 1:number + 12] if FRAME.match(l)), None)
            where = frame.group(1) if frame else '?'
            first = '%s in %s: %s' % (report.group(1), test or 'the binary', where)
    return count, first


def build(build_dir, entries, env):
    built = subprocess.run(['ninja', '-C', build_dir, '-j4'] + entries, env=env, capture_output=True, text=True)
    return built.returncode == 0, built.stdout[-400:]


def run_entries(build_dir, entries, runs, env, timeout):
    bin_dir = os.path.join(build_dir, 'bin')
    results = []
    for entry in entries:
        for number in range(runs):
            try:
                run = subprocess.run([os.path.join(bin_dir, entry)], env=env, cwd=bin_dir, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, timeout=timeout)
                output, code = run.stdout, run.returncode
            except subprocess.TimeoutExpired as expired:
                # A lock whose absence leaves a thread waiting for good: the reports until then count.
                output, code = expired.output or '', 'a hang (killed after %d s)' % timeout
                if isinstance(output, bytes):
                    output = output.decode(errors='replace')
            count, first = first_report(output)
            results.append((entry, number + 1, code, count, first))
    return results


def report(name, results):
    for entry, number, code, count, first in results:
        verdict = 'REPORTED' if count else ('FAILED' if code != 0 else 'CLEAN')
        ending = code if isinstance(code, str) else 'exit %d' % code
        detail = '%d reports (%s), first: %s' % (count, ending, first) if count else ending
        print('%-12s %-28s run %d %-8s %s' % (name, entry, number, verdict, detail), flush=True)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--build', default=os.path.join(top, 'build-tsan'))
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--entry', action='append',
                        help='a ThreadSanitizer entry (default: the stress client and the results reader)')
    parser.add_argument('--only', default='', help='only the locks whose name holds this')
    parser.add_argument('--timeout', type=int, default=600, help='seconds a run may take before it counts as a hang')
    parser.add_argument('--no-control', action='store_true', help='skip the run of the untouched tree')
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build)
    entries = args.entry or ['test_api_client_stress_tsan', 'test_render_results_tsan']
    env = dict(os.environ, CCACHE_BASEDIR=top, DISPLAY=':none',
               TSAN_OPTIONS='halt_on_error=0 second_deadlock_stack=1')
    status = 0
    try:
        if not args.no_control:
            ok, log = build(build_dir, entries, env)
            if not ok:
                print('the untouched tree does not build: ' + log)
                return 1
            results = run_entries(build_dir, entries, args.runs, env, args.timeout)
            report('(none)', results)
            status |= any(count or code != 0 for _, _, code, count, _ in results)
        for name, path, edits in LOCKS:
            if args.only not in name:
                continue
            full = os.path.join(top, path)
            why = bad_pattern(full, edits)
            if why:
                print('%-12s BADPATTERN %s' % (name, why))
                status = 1
                continue
            with planted(full, edits):
                ok, log = build(build_dir, entries, env)
                if not ok:
                    print('%-12s NOBUILD %s' % (name, log))
                    status = 1
                    continue
                results = run_entries(build_dir, entries, args.runs, env, args.timeout)
            report(name, results)
            # Noticed: some entry reports in every one of its runs.
            noticed = any(all(r[3] for r in results if r[0] == entry) for entry in entries)
            print('%-12s %s' % (name, 'NOTICED' if noticed else 'NOT NOTICED in every run'), flush=True)
            status |= not noticed
    finally:
        # The binaries match the tree's own files again.
        build(build_dir, entries, env)
    return 1 if status else 0


if __name__ == '__main__':
    sys.exit(main())
