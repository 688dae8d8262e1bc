#!/usr/bin/env python3
"""End-to-end cases of a Windows build under Wine: python3 run_wine.py
--asioprobe EXE --testdriver DLL --other-testdriver DLL [--other-asioprobe EXE]
[--bits 64|32] [--only REGEX] [--timeout S].

The cases of run_cases.py, with the differences that Windows itself makes
(cases_windows.DIFFERENCES, and X86_DIFFERENCES for the 32-bit build), the
cases only Windows can show, and those of the two registry views
(cases_views; they need the other build's test driver), and the drivers
that the other build questions or streams (cases_isolation, cases_exit and
cases_stream_views; they need it); each also with
--json (cases_windows.json_variants). Then the cases of DLLs loaded from
beside the executable and the driver (cases_planting), and of the status
line on a console (cases_progress). Exits non-zero when any case fails,
when none ran, or when Wine cannot start."""

import argparse
import signal
import sys

import cases_detail
import cases_exit
import cases_isolation
import cases_listing
import cases_planting
import cases_progress
import cases_stream
import cases_stream_views
import cases_support
import cases_views
import cases_windows
import harness
from wine_target import WineTarget, WineUnavailable


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--asioprobe', required=True)
    parser.add_argument('--testdriver', required=True)
    parser.add_argument('--bits', type=int, choices=(64, 32), default=64,
                        help='the bitness of the build under test')
    parser.add_argument('--other-testdriver', required=True,
                        help='the test driver of the other bitness, for the cases of both views')
    parser.add_argument('--other-asioprobe',
                        help='the executable of the other bitness, which questions the drivers '
                        'of the other view')
    parser.add_argument('--only', help='run the cases whose name matches')
    parser.add_argument('--timeout', type=float, default=60,
                        help='seconds allowed for one run')
    options = parser.parse_args()

    shared = [case for case in cases_listing.CASES + cases_detail.CASES + cases_isolation.CASES
              + cases_support.CASES + cases_exit.CASES + cases_stream.cases(wine=True)
              if WineTarget.name in case.platforms]
    differences = cases_windows.DIFFERENCES
    if options.bits == 32:
        differences = differences + cases_windows.X86_DIFFERENCES
    exit_other_bitness = cases_exit.OTHER_BITNESS[options.bits] if options.other_asioprobe else []
    stream_other_bitness = cases_stream_views.OTHER_BITNESS[options.bits] \
        if options.other_asioprobe else []
    cases = harness.with_isolate_column(cases_windows.for_windows(
        shared + cases_windows.CASES + cases_views.CASES[options.bits] +
        (cases_isolation.OTHER_BITNESS[options.bits] if options.other_asioprobe else []) +
        exit_other_bitness + stream_other_bitness, differences))
    cases += cases_windows.json_variants(
        cases, options.bits, dict(cases_exit.json_checks(cases_exit.CASES + exit_other_bitness),
                                  **cases_stream.JSON_CHECKS,
                                  **(cases_stream_views.JSON_CHECKS[options.bits]
                                     if options.other_asioprobe else {})))
    cases += cases_planting.CASES + cases_progress.WINDOWS_CASES

    target = WineTarget(options.asioprobe, options.testdriver, options.timeout,
                        options.bits, options.other_testdriver, options.other_asioprobe)
    # Stopped from outside (a CI time-out), the run still takes its wineserver
    # and prefix down with it.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    try:
        target.start()
        return 0 if harness.run_all(cases, cases_planting.PlantingTarget(target),
                                    options.only) else 1
    except WineUnavailable as error:
        print(f'Wine cannot run the Windows build: {error}', file=sys.stderr)
        return 2
    finally:
        target.stop()


if __name__ == '__main__':
    sys.exit(main())
