"""The status line while a driver keeps the run waiting: on a terminal it
names the driver, its place and the seconds waited, and is erased when the
driver answers; with standard error in a file there is not a byte of it.

On Linux (CASES) each case runs the binary through on_terminal.py, which
records what the terminal (or the file) received in the case directory as
'terminal'. Under Wine (WINDOWS_CASES) a console case's recording is what
Wine drew of its console. The slow driver sleeps in init for 2.5 s, so its
line is drawn at 1 s and 2 s.
"""

import dataclasses
import os
import re
import sys
from typing import Optional

import console_screen
import harness
import wine_target
from cases_windows import console_case
from harness import Case
from cases_detail import (SAMPLE, SECOND, SAMPLE_DETAILS, SAMPLE_SCRIPT, drivers_registry,
                          listed, script)
from cases_listing import SEP

ON_TERMINAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'on_terminal.py')
RECORD = 'terminal'


@dataclasses.dataclass
class TerminalCase(Case):
    # 'terminal': standard error on a terminal, standard output in a file;
    # 'screen': both on the terminal; 'file': standard error in a file.
    stderr_to: Optional[str] = None
    platforms: tuple = ('linux',)
    # Needs the drivers questioned within a second, which a run under a
    # slow wrapper (valgrind) may not be.
    within_a_second: bool = False


def record(run):
    with open(os.path.join(run.dir, RECORD), 'rb') as f:
        return f.read().decode('utf-8')


def status_line(name, place, seconds):
    return f'Questioning "{name}" ({place}), {seconds} s...'


def drawn_then_erased(name, place, drawn=(1, 2), log=''):
    """The line was drawn in place at each of the seconds `drawn`, and once
    erased the terminal shows nothing of it: only the `log` (time stamps
    masked), or on the screen the report."""
    def check(run):
        received = record(run)
        for seconds in drawn:
            if '\r' + status_line(name, place, seconds) not in received:
                return (f'no {status_line(name, place, seconds)!r} drawn at the line\'s '
                        f'start; the terminal received {received!r}')
        shown = harness.TIMESTAMP.sub('@T ', console_screen.render(received))
        expected = run.expected_stdout if run.case.stderr_to == 'screen' else log
        if shown != expected:
            return f'the terminal shows:\n{shown}\n--- expected:\n{expected}'
        return None
    return check


def nothing_received(run):
    received = record(run)
    return f'the terminal received {received!r}' if received else None


SLOW_SECOND = drivers_registry(('Sample Device', SAMPLE), ('Slow Device', SECOND))
SLOW_SCRIPTS = {SAMPLE: SAMPLE_SCRIPT, SECOND: script('sleep init 2500')}
SLOW_REPORT = ('Found 2 ASIO driver(s).\n' + SEP + listed('Sample Device', SAMPLE) +
               SAMPLE_DETAILS + SEP + listed('Slow Device', SECOND) + SAMPLE_DETAILS + SEP)


def slow_case(name, stderr_to, checks, args=('-l', '2'), **fields):
    # On the screen the report is what the terminal shows, not the file.
    fields = dict(dict(registry_text=SLOW_SECOND, scripts=SLOW_SCRIPTS, stdout=SLOW_REPORT),
                  **fields)
    return TerminalCase(name, list(args), compare_stdout=stderr_to != 'screen',
                        stderr_to=stderr_to, checks=checks, **fields)


CUT_REPORT = SLOW_REPORT[:SLOW_REPORT.index('Version: 2', SLOW_REPORT.index('Slow Device'))] + SEP


CASES = [
    slow_case('slow driver: a status line on the terminal', 'terminal',
              [drawn_then_erased('Slow Device', '2 of 2')]),
    slow_case('slow driver: a status line on the terminal [--isolate]', 'terminal',
              [drawn_then_erased('Slow Device', '2 of 2')], args=('--isolate', '-l', '2')),
    # The report on the same terminal: the line leaves no trace among it.
    slow_case('slow driver: a status line among the report', 'screen',
              [drawn_then_erased('Slow Device', '2 of 2')]),
    slow_case('slow driver: a status line among the report [--isolate]', 'screen',
              [drawn_then_erased('Slow Device', '2 of 2')], args=('--isolate', '-l', '2')),
    # What is logged while the line is shown gets a line of its own: from
    # the questioning thread, and from the parent that stops a child.
    slow_case('slow driver that fails: its error on a line of its own', 'terminal',
              [drawn_then_erased('Slow Device', '2 of 2', drawn=(1,),
                                 log='@T Error: Fail to initialize Slow Device.\n'
                                     '@T Error: no device\n')],
              scripts={SAMPLE: SAMPLE_SCRIPT,
                       SECOND: script('sleep init 1500', 'init 0', 'errorMessage "no device"')},
              stdout=CUT_REPORT),
    slow_case('hanging driver stopped: its error on a line of its own', 'terminal',
              [drawn_then_erased('Slow Device', '2 of 2', drawn=(1,),
                                 log='@T Error: Driver "Slow Device" did not answer in init'
                                     ' within 2 s; it was stopped.\n')],
              args=('--timeout=2', '-l', '2'),
              scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: script('hang init')},
              stdout=CUT_REPORT, status=2),
    slow_case('slow driver: nothing in a file', 'file', [nothing_received]),
    slow_case('slow driver: nothing in a file [--isolate]', 'file', [nothing_received],
              args=('--isolate', '-l', '2')),
    TerminalCase('drivers that answer at once: no status line', ['-l', '2'],
                 registry_text=SLOW_SECOND, scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: SAMPLE_SCRIPT},
                 stdout=SLOW_REPORT, stderr_to='terminal', checks=[nothing_received],
                 within_a_second=True),
]


def cases(wrapped):
    """The Linux cases for a run with a wrapper (`wrapped`) or without."""
    return [case for case in CASES if not (wrapped and case.within_a_second)]


def drawn_on_console(name, place):
    """Wine drew the line on the console (between the cursor sequences it
    puts around each character); the screen compared shows it erased."""
    def check(run):
        with open(os.path.join(run.dir, wine_target.CONSOLE_RECORD), 'rb') as f:
            drawn = re.sub(r'\x1b\[\?25[hl]', '', f.read().decode('utf-8'))
        line = status_line(name, place, 1)
        return None if line in drawn else f'no {line!r} on the console: {drawn!r}'
    return check


WINDOWS_CASES = [
    console_case('slow driver: a status line on the console', ['-l', '2'],
                 console_screen.as_displayed(SLOW_REPORT), registry_text=SLOW_SECOND,
                 scripts=SLOW_SCRIPTS, checks=[drawn_on_console('Slow Device', '2 of 2')]),
] + harness.with_isolate_column([
    Case('slow driver: nothing when standard error is no console', ['-l', '2'],
         registry_text=SLOW_SECOND, scripts=SLOW_SCRIPTS, stdout=SLOW_REPORT,
         platforms=('windows',)),
])


class TerminalTarget(harness.TargetWrapper):
    """The Linux target, running a TerminalCase through on_terminal.py; any
    other case as the target does."""

    def run(self, case, case_dir, registry_file, env):
        if not isinstance(case, TerminalCase):
            return self.target.run(case, case_dir, registry_file, env)
        wrapper = [sys.executable, ON_TERMINAL, case.stderr_to, os.path.join(case_dir, RECORD)]
        # A target of its own: cases run in parallel.
        own = harness.LinuxTarget(self.target.asioprobe, self.target.testdriver,
                                  None, self.target.timeout)
        own.wrapper = wrapper + self.target.wrapper
        return own.run(case, case_dir, registry_file, env)
