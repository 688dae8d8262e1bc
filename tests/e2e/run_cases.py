#!/usr/bin/env python3
"""End-to-end cases of asioprobe: python3 run_cases.py --asioprobe BIN
--testdriver LIB [--only REGEX] [--wrapper CMD] [--timeout S] [--jobs N].
Every case runs twice: as it is, and with --json (json_model); then the
cases of the status line on a terminal (cases_progress). Exits
non-zero when any case fails."""

import argparse
import sys

import harness
import json_model
import cases_listing
import cases_detail
import cases_exit
import cases_misbehaving
import cases_isolation
import cases_json
import cases_progress
import cases_stream
import cases_support
import cases_views


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--asioprobe', required=True)
    parser.add_argument('--testdriver', required=True)
    parser.add_argument('--only', help='run the cases whose name matches')
    parser.add_argument('--wrapper', help='a command to run the binary with, '
                        'e.g. "valgrind --log-file=@DIR@/valgrind.log"')
    parser.add_argument('--timeout', type=float, default=60,
                        help='seconds allowed for one run')
    parser.add_argument('--jobs', type=int, default=1, help='cases run at once')
    options = parser.parse_args()
    target = harness.LinuxTarget(options.asioprobe, options.testdriver,
                                 options.wrapper, options.timeout)
    cases = harness.with_isolate_column(
        cases_listing.CASES + cases_detail.CASES + cases_misbehaving.CASES
        + cases_views.NATIVE + cases_support.CASES + cases_exit.CASES
        + cases_stream.cases(wrapped=bool(options.wrapper))) + cases_isolation.CASES
    cases += json_model.variants(cases, dict(cases_json.EXTRA_CHECKS, **cases_views.JSON_CHECKS,
                                             **cases_stream.JSON_CHECKS,
                                             **cases_exit.json_checks(cases_exit.CASES)))
    cases += cases_json.CASES + cases_progress.cases(wrapped=bool(options.wrapper))
    if options.wrapper:
        cases = [case for case in cases if not case.unwrapped_only]
    return 0 if harness.run_all(cases, cases_progress.TerminalTarget(target), options.only,
                                options.jobs) else 1


if __name__ == '__main__':
    sys.exit(main())
