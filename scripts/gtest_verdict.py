#!/usr/bin/env python3
"""Judges one run of a GoogleTest program by what the program itself reported.

    gtest_verdict.py LIST_XML REPORT_XML

LIST_XML is the program's list of the tests its filter selects
(--gtest_list_tests with --gtest_output=xml:...), REPORT_XML the report of the
run with the same filter (--gtest_output=xml:...), which GoogleTest writes once
the whole run has ended. The run passed when the report is there, names every
test of the list and no other, each run (skipped ones count as run) but for
the disabled ones, which GoogleTest lists and never runs, and holds no failure.
A program that crashed or ended before its summary leaves no report; one that
ran fewer tests than selected leaves them out of it.
Prints one line saying what was found; exits 0 when the run passed, 1 when not.
"""
import fnmatch
import sys
import xml.etree.ElementTree as ElementTree


def disabled(suite, name):
    # GoogleTest's own rule (kDisableTestFilter): a suite or a test named DISABLED_*.
    return any(fnmatch.fnmatchcase(part, pattern) for part in (suite, name)
               for pattern in ("DISABLED_*", "*/DISABLED_*"))


def testcases(path):
    root = ElementTree.parse(path).getroot()
    return root, [(suite.get("name", ""), case.get("name", ""), case)
                  for suite in root.iter("testsuite") for case in suite.iter("testcase")]


def verdict(list_path, report_path):
    try:
        _, listed = testcases(list_path)
    except (OSError, ElementTree.ParseError) as error:
        return False, f"the program did not list its tests ({error})"
    selected = {(suite, name) for suite, name, _ in listed}
    try:
        root, reported = testcases(report_path)
    except OSError:
        return False, (f"no report of the run: the program ended before its summary (a crash, or an exit before "
                       f"the end), {len(selected)} tests selected")
    except ElementTree.ParseError as error:
        return False, f"the report of the run is cut short ({error}): the program ended while writing it"

    ran, skipped, not_run, failed = 0, 0, [], []
    seen = set()
    for suite, name, case in reported:
        if suite == "NonTestSuiteFailure" and not name:
            # GoogleTest's record of a failure outside any test (the
            # environment's set-up or tear-down).
            failed.append("(outside any test)")
            continue
        seen.add((suite, name))
        if case.get("status") == "run":
            ran += 1
            skipped += case.get("result") == "skipped"
        elif not disabled(suite, name):
            not_run.append(f"{suite}.{name}")
        if case.find("failure") is not None or case.find("error") is not None:
            failed.append(f"{suite}.{name}")
    # The report's own count of failures, should one show in no test's record.
    if not failed and (int(root.get("failures", "0") or 0) or int(root.get("errors", "0") or 0)):
        failed.append("(counted in the report's summary)")
    missing = sorted(f"{suite}.{name}" for suite, name in selected - seen)
    extra = sorted(f"{suite}.{name}" for suite, name in seen - selected)
    want = sum(not disabled(suite, name) for suite, name in selected)
    counts = f"{ran} of {want} tests selected ran"
    extras = [f"{skipped} skipped"] if skipped else []
    if len(selected) > want:
        extras.append(f"{len(selected) - want} disabled")
    if extras:
        counts += f" ({', '.join(extras)})"

    def some(names):
        return ", ".join(names[:5]) + (f" and {len(names) - 5} more" if len(names) > 5 else "")

    if missing or not_run:
        return False, f"{counts}: not run {some(missing + not_run)}"
    if extra:
        return False, f"{counts}, and tests the filter does not select: {some(extra)}"
    if ran != want:
        return False, counts
    if failed:
        return False, f"{counts}, {len(failed)} failed: {some(failed)}"
    return True, f"{counts}, none failed"


def main():
    if len(sys.argv) != 3:
        print("usage: gtest_verdict.py LIST_XML REPORT_XML", file=sys.stderr)
        return 2
    passed, text = verdict(sys.argv[1], sys.argv[2])
    print(text)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
