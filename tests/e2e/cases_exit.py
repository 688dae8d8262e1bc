"""A driver whose library faults when the process ends (its DLL detach,
its ELF destructor: the test driver's crashAtExit): every exit status of
the README's table is still the one the tool decided, in the tool's own
process and in a child, and the library's exit code never runs. Each case
here also runs with --isolate (harness.with_isolate_column) unless it
says why not."""

import dataclasses

from harness import ISOLATE, Case
from cases_detail import (SAMPLE, SECOND, THIRD, SAMPLE_CHANNELS, SAMPLE_DETAILS, ONE_SAMPLE, HEAD1,
                          listed, script)
from cases_isolation import EXIT_ENV, OTHER_BITNESS as ISOLATION_OTHER_BITNESS, THREE, UP_TO_B
from cases_listing import SEP

AT_EXIT = script('crashAtExit')
NOT_MATCHED_STATUS = 1
DRIVER_FAILED_STATUS = 2
OUTPUT_FAILED_STATUS = 255


def exit_code_not_run(*clsids):
    """Each driver was created, and its library's exit code never ran."""
    def check(run):
        for clsid in clsids:
            trace = run.trace(clsid)
            if 'create' not in trace:
                return f'{clsid}: never created'
            if 'detach -> crash' in trace:
                return f'{clsid}: its exit code ran'
        return None
    return check


CASES = [
    Case('exit code of a driver: status 0', ['-l', '2'], registry_text=ONE_SAMPLE,
         stdout=HEAD1 + SAMPLE_DETAILS + SEP, scripts={SAMPLE: AT_EXIT},
         checks=[exit_code_not_run(SAMPLE)]),
    Case('exit code of a driver: status 1', ['-l', '2', '--driver=Sample Device',
                                             '--driver=nosuch'],
         registry_text=ONE_SAMPLE, stdout=HEAD1 + SAMPLE_DETAILS + SEP,
         stderr='@T Error: No ASIO driver is named "nosuch" or has that CLSID.\n',
         status=NOT_MATCHED_STATUS, scripts={SAMPLE: AT_EXIT},
         checks=[exit_code_not_run(SAMPLE)]),
    # The driver that calls exit() ends the run with the tool's status 2,
    # its own fault and the one of the driver before it unrun. In a child,
    # a driver whose exit() faults has crashed in that call: the isolated
    # form has the fault in the other children only.
    Case('exit code of a driver: status 2', ['-l', '2'], registry_text=THREE, stdout=UP_TO_B,
         stderr='@T Error: Driver "B second" ended the process in init before its report was'
                ' complete.\n',
         status=DRIVER_FAILED_STATUS, env=EXIT_ENV,
         scripts={SAMPLE: AT_EXIT, SECOND: script('crashAtExit', 'exit init 0'),
                  THIRD: AT_EXIT},
         checks=[exit_code_not_run(SAMPLE, SECOND)],
         not_isolated='a child reports the exit with its status: the case below'),
    Case('exit code of a driver: status 2 [--isolate]', ['--isolate', '-l', '2'],
         registry_text=THREE,
         stdout='Found 3 ASIO driver(s).\n' + SEP + listed('A first', SAMPLE) + SAMPLE_DETAILS +
         SEP + listed('B second', SECOND) + SEP + listed('C third', THIRD) + SAMPLE_DETAILS + SEP,
         stderr='@T Error: Driver "B second" ended the process in init before its report was'
                ' complete (exit status 0).\n',
         status=DRIVER_FAILED_STATUS, env=EXIT_ENV,
         scripts={SAMPLE: AT_EXIT, SECOND: script('exit init 0'), THIRD: AT_EXIT},
         checks=[exit_code_not_run(SAMPLE, THIRD)],
         not_isolated='run with --isolate already'),
    # The report's reader goes after its first line: the write after the
    # driver's block fails. The driver takes its time in init, so that the
    # reader has gone by then on a busy machine too.
    Case('exit code of a driver: status 255', ['-l', '3'], registry_text=ONE_SAMPLE,
         stdout_to='first line',
         stderr='@T Error: Fail to write to standard output (Broken pipe).\n',
         status=OUTPUT_FAILED_STATUS, scripts={SAMPLE: script('crashAtExit', 'sleep init 300')},
         checks=[exit_code_not_run(SAMPLE)]),
]


def other_executable_missing(bits):
    """Under Wine with --view=all: the other view's driver cannot be
    questioned, since the other bitness's executable is missing (status 2),
    and this view's driver, questioned at level 3 in the tool's own process
    or in a child, faults when that process ends."""
    missing = next(case for case in ISOLATION_OTHER_BITNESS[bits]
                   if case.name == "the other bitness's executable is missing")
    assert missing.stdout.count(SAMPLE_DETAILS) == 1, missing.stdout
    return dataclasses.replace(
        missing, name="exit code of a driver: the other bitness's executable is missing",
        args=['--view=all', '-l', '3'],
        stdout=missing.stdout.replace(SAMPLE_DETAILS, SAMPLE_DETAILS + SAMPLE_CHANNELS),
        scripts=dict(missing.scripts, **{SAMPLE: AT_EXIT}),
        checks=missing.checks + [exit_code_not_run(SAMPLE)])


OTHER_BITNESS = {bits: [other_executable_missing(bits)] for bits in (64, 32)}


def json_checks(cases):
    """The checks of these cases and of their --isolate forms, by name, for
    their --json runs, which otherwise check the document alone."""
    return {name: case.checks for case in cases
            for name in [case.name] + ([case.name + ISOLATE] if case.not_isolated is None else [])}
