#!/usr/bin/env python3
"""Says again, in a few lines, what went wrong in a failed test run.

    test_recap.py TAG OUTPUT [VERDICT]

OUTPUT is the whole output of one run (a GoogleTest program's or another's,
as scripts/test-entry.sh keeps it). A long run's failure can lie far above
its end, and a log shown by its head and tail loses it: this prints, for the
end of the log,
  - each failed test's own lines, from its start to its failure (a long one
    cut in its middle);
  - a crash: the test that was running, Wine's report of it and the first
    lines of its backtrace;
  - when neither is found, the run's last lines;
  - and the run's verdict: VERDICT, else the last "test: TAG FAILED: ..." line
    of OUTPUT.
"""
import re
import sys

BLOCK_HEAD = 6
BLOCK_TAIL = 24
BACKTRACE_LINES = 12
LAST_LINES = 20

RUN = re.compile(r"^\[ RUN      \] (\S+)")
FAILED = re.compile(r"^\[  FAILED  \] (\S+) \(\d+ ms\)$")
ENDED = re.compile(r"^\[       (OK|FAILED|SKIPPED) *\] (\S+)")
CRASH = re.compile(r"^wine: Unhandled|^Unhandled exception:")
VERDICT = re.compile(r"^test: \S+ FAILED")


def cut(lines):
    if len(lines) <= BLOCK_HEAD + BLOCK_TAIL + 1:
        return lines
    skipped = len(lines) - BLOCK_HEAD - BLOCK_TAIL
    return lines[:BLOCK_HEAD] + ["    [... %d lines ...]" % skipped] + lines[-BLOCK_TAIL:]


def recap(lines, verdict):
    out = []
    starts = {}
    running = None
    crash_shown = False
    for i, line in enumerate(lines):
        started = RUN.match(line)
        if started:
            starts[started.group(1)] = i
            running = started.group(1)
            continue
        failed = FAILED.match(line)
        if failed and failed.group(1) in starts:
            out += cut(lines[starts.pop(failed.group(1)):i + 1])
            running = None
            continue
        ended = ENDED.match(line)
        if ended and ended.group(2) == running:
            running = None
            continue
        if CRASH.match(line) and not crash_shown:
            crash_shown = True
            if running is not None:
                out.append("[ RUN      ] %s  (running when a process crashed)" % running)
            out += lines[i:i + 3]
            for j in range(i, len(lines)):
                if lines[j].startswith("Backtrace:"):
                    out += lines[j:j + 1 + BACKTRACE_LINES]
                    break
    if not out:
        out = lines[-LAST_LINES:]
    out += [verdict] if verdict else [line for line in lines if VERDICT.match(line)][-1:]
    return out


def main():
    tag, path = sys.argv[1], sys.argv[2]
    verdict = sys.argv[3] if len(sys.argv) > 3 else ""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "replace").replace("\r", "")
    print("----- %s: what failed, again (its whole output is above)" % tag)
    for line in recap(text.split("\n"), verdict):
        print(line)


if __name__ == "__main__":
    main()
