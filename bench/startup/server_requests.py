#!/usr/bin/env python3
"""Counts the Wine server requests of Calder's main thread for each start-up step.

Run Calder with CALDER_STARTUP_TRACE=2 and WINEDEBUG=+server (the server writes
its log to the standard error of the Wine process that started it), then:

    server_requests.py LOG [LOG...]         the requests of each step, per start
    server_requests.py --detail STEP LOG    every request of that step, in order

A log may hold several starts (the server's log of alternating starts of two
builds): each is the thread that wrote markers, in the order of its first.

A step's requests are those its thread made after the step before it (the
markers are the opens of the events named "calder-startup-trace <step>"). The
counts are the same whatever the machine's load, so a change shows in them
where the milliseconds of a loaded machine hide it.
"""
import collections
import re
import sys

MARKER = re.compile(r'^([0-9a-f]{4}): open_event\( .*name=L"calder-startup-trace ([^"]*)"')
REQUEST = re.compile(r'^([0-9a-f]{4}): ([a-z_0-9]+)\(')


def starts_of(path):
    """For each start in the log: [(step, [request lines])] of the thread that wrote its markers."""
    with open(path, errors='replace') as log:
        lines = log.read().split('\n')
    # A thread's ID can come again in a later process: a thread's first
    # request begins its list anew, and its first marker begins a start.
    starts, current, pending = [], {}, {}
    for line in lines:
        found = REQUEST.match(line)
        if not found:
            continue
        thread, request = found.group(1), found.group(2)
        body = line[len(thread) + 2:]
        if body.startswith(request + '() ='):
            continue  # the reply
        if request in ('init_first_thread', 'init_thread'):
            current.pop(thread, None)
            pending[thread] = []
            continue
        marker = MARKER.match(line)
        if marker:
            if thread not in current:
                current[thread] = []
                starts.append(current[thread])
            current[thread].append((marker.group(2), pending.get(thread, [])))
            pending[thread] = []
        else:
            pending.setdefault(thread, []).append(body)
    if not starts:
        sys.exit(f'{path}: no start-up marker (was CALDER_STARTUP_TRACE=2 and WINEDEBUG=+server set?)')
    return starts


def main(argv):
    if len(argv) >= 3 and argv[0] == '--detail':
        for step, requests in starts_of(argv[2])[0]:
            if step == argv[1]:
                print('\n'.join(r[:240] for r in requests))
        return
    runs = [start for path in argv for start in starts_of(path)]
    if not runs:
        sys.exit(__doc__)
    names = [step for step, _ in runs[0]]
    print('%-45s %s' % ('step', ' '.join('%7s' % ('start %d' % (i + 1)) for i in range(len(runs)))))
    totals = [0] * len(runs)
    for name in names:
        counts = []
        for i, run in enumerate(runs):
            count = sum(len(requests) for step, requests in run if step == name)
            totals[i] += count
            counts.append(count)
        kinds = collections.Counter(r.split('(')[0] for step, requests in runs[0] if step == name for r in requests)
        print('%-45s %s   %s' % (name[:45], ' '.join('%7d' % c for c in counts),
                                 ' '.join('%s:%d' % kv for kv in kinds.most_common(4))))
    print('%-45s %s' % ('in all', ' '.join('%7d' % t for t in totals)))


if __name__ == '__main__':
    main(sys.argv[1:])
