"""Drivers that take the run down, with --isolate and without it.

With --isolate each driver is questioned in a process of its own: of three
drivers the second misbehaves, and the first and third are reported in
full, one error line names the second, the status says the report lacks a
driver, and the run ends within a few seconds. Without it, the tool still
names the driver and the call where it can, keeps a failed write from
passing for a complete report, and restores the locale and rounding mode a
driver changed. (Every other case also runs with --isolate: see
harness.with_isolate_column.)"""

import dataclasses
import os
import re

from harness import Case
from cases_detail import (SAMPLE, SECOND, THIRD, SAMPLE_SCRIPT, SAMPLE_DETAILS, HEAD1,
                          SAMPLE_CHANNELS, ONE_SAMPLE, drivers_registry, listed,
                          script, released_once_after_separator, not_loaded, trace_has,
                          with_line)
from cases_listing import SEP, USAGE
from cases_misbehaving import CRASH_ENV, SIGSEGV_STATUS, ends_with, released_exactly_once
from cases_views import (READERS, OTHER_DRIVER, ViewsCase, by_other_driver, in_view,
                         other_driver_untouched)
from wine_target import OTHER_DRIVER_DIR

DRIVER_FAILED_STATUS = 2
# A driver's exit() in the child leaves the tool's objects allocated: a
# sanitized build's leak check would report them and change the status
# that the parent reports.
EXIT_ENV = {'ASAN_OPTIONS': ':'.join(
    option for option in (os.environ.get('ASAN_OPTIONS'), 'detect_leaks=0') if option)}
THREE = drivers_registry(('A first', SAMPLE), ('B second', SECOND), ('C third', THIRD))


def finished_within(seconds):
    def check(run):
        return None if run.seconds < seconds else \
            f'the run took {run.seconds:.1f} s, more than {seconds} s'
    return check


def init_crashed_after_path(clsid, name):
    """init was the driver's last call, and came when the report held all
    up to the driver's path line."""
    def check(run):
        trace = run.trace(clsid)
        match = re.fullmatch(r'init 0x0 console=\S+ stdout=(\d+) -> crash', trace[-1] if trace else '')
        start = run.stdout.find(f'Name: {name}\n')
        end = run.stdout.find('Path: ', start)
        end = run.stdout.find('\n', end) + 1
        if not match or start < 0 or int(match.group(1)) != len(run.stdout[:end].encode('utf-8')):
            return f'{clsid}: init did not crash after the path line was out:\n' + '\n'.join(trace)
        return None
    return check


def second_misbehaves(name, line, level, stderr, second_block=False, checks=(), **extra):
    """A, B and C, B's script ending with `line`, run with --isolate
    --timeout=2; `second_block`: B's block is out before it misbehaves."""
    block = SAMPLE_DETAILS + (SAMPLE_CHANNELS if level == '3' else '')
    return Case(name, ['--isolate', '--timeout=2', '-l', level], registry_text=THREE,
                stdout='Found 3 ASIO driver(s).\n' + SEP + listed('A first', SAMPLE) + block + SEP +
                listed('B second', SECOND) + (block if second_block else '') + SEP +
                listed('C third', THIRD) + block + SEP,
                stderr=stderr, status=DRIVER_FAILED_STATUS,
                scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: script(line), THIRD: SAMPLE_SCRIPT},
                checks=[released_once_after_separator(SAMPLE, 'A first'),
                        released_once_after_separator(THIRD, 'C third'),
                        finished_within(10)] + list(checks),
                not_isolated='run with --isolate already', **extra)


def error(text):
    return f'@T Error: Driver "B second" {text}\n'


ONE_DETAILS = HEAD1 + SAMPLE_DETAILS + SEP
# Written until the second driver's init, in the run without --isolate.
UP_TO_B = 'Found 3 ASIO driver(s).\n' + SEP + listed('A first', SAMPLE) + SAMPLE_DETAILS + SEP + \
    listed('B second', SECOND)
ALL_THREE = 'Found 3 ASIO driver(s).\n' + SEP + ''.join(
    listed(name, clsid) + SAMPLE_DETAILS + SEP
    for name, clsid in (('A first', SAMPLE), ('B second', SECOND), ('C third', THIRD)))
# A's init adds a driver key that the registry's order puts between A and
# B, served by C's class: a process that read the registry again would
# find it where B was.
ADDED_KEY = ('\\n[HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\ASIO\\\\A0 added]\\n'
             f'\\"CLSID\\"=\\"{THIRD}\\"\\n')
WITH_VERSIONS = 'Found 3 ASIO driver(s).\n' + SEP + ''.join(
    listed(name, clsid) + with_line(SAMPLE_DETAILS, 'Version: 2\n', f'Version: {version}\n') + SEP
    for name, clsid, version in (('A first', SAMPLE, 2), ('B second', SECOND, 22),
                                 ('C third', THIRD, 33)))
# A's library is a copy of the test driver's of its own.
A_LIBRARY = '@DRIVER:copy-of-driver.dll@'
OWN_LIBRARY_FOR_A = THREE.replace('@="@DRIVER@"', f'@="{A_LIBRARY}"', 1)
ONE_A = drivers_registry(('A first', SAMPLE))
A_UNANSWERED = 'Found 1 ASIO driver(s).\n' + SEP + listed('A first', SAMPLE) + SEP


def whole_report_of_a(run):
    """A's block is out to its last channel."""
    return None if run.stdout.startswith('Found 1 ASIO driver(s).\n') and \
        run.stdout.endswith('Output channel 999 active\n\tName: Out 1000\n'
                            '\tSample type: 18 (ASIOSTInt32LSB)\n\tChannel group: 0\n' + SEP) \
        else 'the report lacks the end of A\'s block:\n' + run.stdout[-400:]


CHILD_ENDS_FIRST = 'each child has ended before its driver\'s thread crashes'
IN_ISOLATION_TABLE = 'the run with --isolate is in the table of misbehaving drivers above'

CASES = [
    second_misbehaves('isolated: crash in init', 'init crash', '2',
                      error('crashed in init (signal 11, Segmentation fault).'), env=CRASH_ENV,
                      checks=[init_crashed_after_path(SECOND, 'B second')]),
    second_misbehaves('isolated: crash in getChannelInfo', 'channel in 1 crash', '3',
                      error('crashed in getChannelInfo (signal 11, Segmentation fault).'),
                      env=CRASH_ENV, checks=[ends_with(SECOND, 'getChannelInfo in 1 -> crash')]),
    second_misbehaves('isolated: hang in init', 'hang init', '2',
                      error('did not answer in init within 2 s; it was stopped.'),
                      checks=[ends_with(SECOND, 'init -> hang')]),
    # The block and the separator are out when Release comes, as without
    # --isolate; the line follows them.
    second_misbehaves('isolated: hang in Release', 'hang Release', '2',
                      error('did not answer in Release within 2 s; it was stopped.'),
                      second_block=True,
                      checks=[ends_with(SECOND, 'Release -> hang')]),
    second_misbehaves('isolated: exit(0) in init', 'exit init 0', '2',
                      error('ended the process in init before its report was complete'
                            ' (exit status 0).'), env=EXIT_ENV,
                      checks=[ends_with(SECOND, 'init -> exit 0')]),
    # No exit handler runs: the call was named before it was made.
    second_misbehaves('isolated: _Exit(0) in getChannels', '_Exit getChannels 0', '2',
                      error('ended the process in getChannels before its report was complete'
                            ' (exit status 0).'),
                      env=EXIT_ENV, checks=[ends_with(SECOND, 'getChannels -> _Exit 0')]),

    # The deadline passes while a call is in progress that then returns:
    # the driver is slow throughout, and the line says where it had got to.
    # A deadline that passes in the stream's wait, which the deadline holds,
    # was spent before the wait.
    Case('isolated: the deadline passes in a call that returns', ['--timeout=2', '-l', '3'],
         registry_text=ONE_A, stdout=A_UNANSWERED,
         stderr='@T Error: Driver "A first" did not finish within 2 s (it had reached'
                ' getChannelInfo of input channel 0); it was stopped.\n',
         status=DRIVER_FAILED_STATUS,
         scripts={SAMPLE: script('channels 1 0', 'sleep init 1200', 'sleep getChannelInfo 900')},
         checks=[finished_within(6)], not_isolated='run with --timeout, which isolates'),
    Case('isolated: the deadline passes in the stream\'s wait',
         ['--timeout=1', '--stream=3', '-l', '2'], registry_text=ONE_A,
         stdout='Found 1 ASIO driver(s).\n' + SEP + listed('A first', SAMPLE) + SAMPLE_DETAILS + SEP,
         stderr='@T Error: Driver "A first" did not finish within 1 s (it had reached the stream);'
                ' it was stopped.\n',
         status=DRIVER_FAILED_STATUS, scripts={SAMPLE: script('sleep init 1500')},
         checks=[trace_has(SAMPLE, 'start -> 0'), finished_within(8)],
         not_isolated='run with --timeout, which isolates'),
    # A's thread crashes while the report of A's answers waits for its
    # reader, when A's process has returned from every call.
    Case('isolated: a thread of the driver crashes between calls', ['--isolate', '-l', '3'],
         registry_text=ONE_A, stdout_to='late reader', compare_stdout=False,
         stderr='@T Error: Driver "A first" crashed (in a thread of its own) between driver calls'
                ' (signal 11, Segmentation fault).\n',
         status=DRIVER_FAILED_STATUS, env=CRASH_ENV,
         scripts={SAMPLE: script('channels 1000 1000', 'crashThread init 300')},
         checks=[ends_with(SAMPLE, 'init thread -> crash'), whole_report_of_a],
         platforms=('linux',), not_isolated='run with --isolate already',
         unwrapped_only='the thread crashes 300 ms after init, while the report waits'),

    # --timeout alone isolates; a time-out below one second is refused.
    Case('timeout implies isolate', ['--timeout=1', '-l', '2'], registry_text=THREE,
         stdout='Found 3 ASIO driver(s).\n' + SEP + listed('A first', SAMPLE) + SEP +
         listed('B second', SECOND) + SEP + listed('C third', THIRD) + SAMPLE_DETAILS + SEP,
         stderr='@T Error: Driver "A first" did not answer in getChannels within 1 s;'
                ' it was stopped.\n'
                '@T Error: Driver "B second" did not answer in init within 1 s; it was stopped.\n',
         status=DRIVER_FAILED_STATUS,
         scripts={SAMPLE: script('hang getChannels'), SECOND: script('hang init'),
                  THIRD: SAMPLE_SCRIPT},
         checks=[finished_within(8)], not_isolated='run with --timeout, which isolates'),
    Case('timeout 0 is refused', ['--timeout=0'], registry_text=ONE_SAMPLE,
         stderr="'0' is not a correct numeric value for option 'timeout'.\n" + USAGE, status=255),
    Case('negative timeout is refused', ['-l', '2', '--timeout', '-5'], registry_text=ONE_SAMPLE,
         stderr="'-5' is not a correct numeric value for option 'timeout'.\n" + USAGE, status=255,
         scripts={SAMPLE: SAMPLE_SCRIPT}, checks=[not_loaded(SAMPLE)]),
    Case('timeout that is no number', ['--timeout=soon'], registry_text=ONE_SAMPLE,
         stderr="'soon' is not a correct numeric value for option 'timeout'.\n" + USAGE,
         status=255),

    # Each child is handed its driver: it reads no registry, which a pipe
    # gives only once, and a key that a driver adds does not move the
    # drivers under their names.
    Case('isolated: a registry from a pipe', ['--isolate', '-l', '2'], registry_text=THREE,
         registry_pipe=True, stdout=ALL_THREE,
         scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: SAMPLE_SCRIPT, THIRD: SAMPLE_SCRIPT},
         platforms=('linux',), not_isolated='run with --isolate already'),
    Case('a driver adds a driver key in init', ['-l', '2'], registry_text=THREE,
         stdout=WITH_VERSIONS,
         scripts={SAMPLE: script(f'append init "registry.reg" "{ADDED_KEY}"'),
                  SECOND: script('version 22'), THIRD: script('version 33')},
         checks=[trace_has(SAMPLE, 'init append "registry.reg" -> 0'), released_exactly_once],
         platforms=('linux',)),

    # --timeout takes what the deadline's arithmetic holds, and no more.
    Case('the largest timeout', ['--timeout=2147483647', '-l', '2'], registry_text=ONE_SAMPLE,
         stdout=ONE_DETAILS, scripts={SAMPLE: SAMPLE_SCRIPT},
         not_isolated='run with --timeout, which isolates'),
    Case('a timeout beyond the largest', ['--timeout=2147483648'], registry_text=ONE_SAMPLE,
         stderr="'2147483648' is too large for option 'timeout': at most 2147483647 seconds.\n" +
         USAGE, status=255, platforms=('linux',)),
    Case('a timeout beyond what the clock holds', ['--timeout=10000000000', '-l', '2'],
         registry_text=ONE_SAMPLE, scripts={SAMPLE: SAMPLE_SCRIPT}, checks=[not_loaded(SAMPLE)],
         stderr="'10000000000' is too large for option 'timeout': at most 2147483647 seconds.\n" +
         USAGE, status=255, platforms=('linux',)),
    # A long is 32 bits there: the parser refuses what does not fit.
    Case('a timeout beyond the largest, Windows', ['--timeout=2147483648'],
         registry_text=ONE_SAMPLE,
         stderr="'2147483648' is not a correct numeric value for option 'timeout'.\n" + USAGE,
         status=255, platforms=('windows',)),

    # The tool's own write error, with each driver in a child: said once,
    # status 255, and no driver blamed for it; the child ends well.
    Case('isolated: the report\'s reader goes after the first line', ['--isolate', '-l', '3'],
         registry_text=ONE_SAMPLE, stdout_to='first line',
         stderr='@T Error: Fail to write to standard output (Broken pipe).\n', status=255,
         # The driver takes its time in init, so that the reader has gone
         # when the block comes, on a busy machine too.
         scripts={SAMPLE: script('sleep init 300')}, checks=[released_exactly_once],
         not_isolated='run with --isolate already'),

    # The first driver's process removes the executable: the others cannot
    # be started, and the run goes on without them.
    Case('isolated: the executable cannot be started', ['--isolate', '-l', '2'],
         registry_text=THREE, own_binary=True,
         stdout='Found 3 ASIO driver(s).\n' + SEP + listed('A first', SAMPLE) + SAMPLE_DETAILS +
         SEP + listed('B second', SECOND) + SEP + listed('C third', THIRD) + SEP,
         stderr=''.join(f'@T Error: Driver "{name}" could not be questioned: its process did not'
                        ' start (error 2: No such file or directory).\n'
                        for name in ('B second', 'C third')),
         status=DRIVER_FAILED_STATUS,
         scripts={SAMPLE: script('remove init "asioprobe"'), SECOND: SAMPLE_SCRIPT,
                  THIRD: SAMPLE_SCRIPT},
         checks=[trace_has(SAMPLE, 'init remove "asioprobe" -> 0'),
                 released_once_after_separator(SAMPLE, 'A first'), not_loaded(SECOND),
                 not_loaded(THIRD)],
         platforms=('linux',), not_isolated='run with --isolate already'),

    # Without --isolate: a write that fails is said once, and the report
    # does not pass for complete.
    Case('standard output is full', ['-l', '3'], registry_text=ONE_SAMPLE, stdout_to='/dev/full',
         stderr='@T Error: Fail to write to standard output (No space left on device).\n',
         status=255, scripts={SAMPLE: SAMPLE_SCRIPT}, checks=[not_loaded(SAMPLE)]),
    Case('standard output is a pipe nobody reads', ['-l', '1'], registry_text=ONE_SAMPLE,
         stdout_to='closed pipe',
         stderr='@T Error: Fail to write to standard output (Broken pipe).\n', status=255),
    # Standard output is not the report's while a driver runs: closing it
    # costs the report nothing.
    Case('driver closes standard output in init', ['-l', '2'], registry_text=THREE,
         stdout=ALL_THREE,
         scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: script('closeStdout init'), THIRD: SAMPLE_SCRIPT},
         checks=[released_exactly_once, trace_has(SECOND, 'init closeStdout', 'destroy')]),

    # A driver that ends the process: a line names it, and the status is not 0.
    Case('driver calls exit(0) in init', ['-l', '2'], registry_text=THREE, stdout=UP_TO_B,
         stderr='@T Error: Driver "B second" ended the process in init before its report was'
                ' complete.\n',
         status=DRIVER_FAILED_STATUS,
         scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: script('exit init 0'), THIRD: SAMPLE_SCRIPT},
         checks=[ends_with(SECOND, 'init -> exit 0'), not_loaded(THIRD)],
         not_isolated=IN_ISOLATION_TABLE),
    # The crash line on Windows (Linux: cases_misbehaving.py), and no
    # debugger's dump on standard error.
    Case('driver crashes in init, Windows', ['-l', '2'], registry_text=THREE, stdout=UP_TO_B,
         stderr='@T Error: Driver "B second" crashed in init (exception 0xc0000005).\n',
         # Its status is the exception code, of which Wine passes the low
         # byte to Linux.
         status=0xC0000005 & 0xFF,
         scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: script('init crash'), THIRD: SAMPLE_SCRIPT},
         platforms=('windows',), not_isolated=IN_ISOLATION_TABLE),

    # A's thread crashes while B is in its init: the faulting code is in
    # A's library, so A is named, and B's call beside it.
    Case('a thread of the first driver crashes in the second\'s init', ['-l', '2'],
         registry_text=OWN_LIBRARY_FOR_A, stdout=UP_TO_B.replace(
             listed('A first', SAMPLE), listed('A first', SAMPLE).replace('@DRIVER@', A_LIBRARY)),
         stderr='@T Error: Driver "A first" crashed (in a thread of its own) while "B second" was'
                ' in init (signal 11, Segmentation fault).\n',
         status=SIGSEGV_STATUS, env=CRASH_ENV,
         scripts={SAMPLE: script('crashThread init 300'), SECOND: script('sleep init 3000'),
                  THIRD: SAMPLE_SCRIPT},
         checks=[ends_with(SAMPLE, 'init thread -> crash'), not_loaded(THIRD)],
         platforms=('linux',), not_isolated=CHILD_ENDS_FIRST),
    Case('a thread of the first driver crashes in the second\'s init, Windows', ['-l', '2'],
         registry_text=OWN_LIBRARY_FOR_A, stdout=UP_TO_B.replace(
             listed('A first', SAMPLE), listed('A first', SAMPLE).replace('@DRIVER@', A_LIBRARY)),
         stderr='@T Error: Driver "A first" crashed (in a thread of its own) while "B second" was'
                ' in init (exception 0xc0000005).\n',
         status=0xC0000005 & 0xFF,
         scripts={SAMPLE: script('crashThread init 300'), SECOND: script('sleep init 3000'),
                  THIRD: SAMPLE_SCRIPT},
         checks=[ends_with(SAMPLE, 'init thread -> crash'), not_loaded(THIRD)],
         platforms=('windows',), not_isolated=CHILD_ENDS_FIRST),
    # The same library serves A and B: the code is no one driver's, and the
    # call in progress is named as before.
    Case('a thread crashes in a library that two drivers share', ['-l', '2'],
         registry_text=THREE, stdout=UP_TO_B,
         stderr='@T Error: Driver "B second" crashed in init (signal 11, Segmentation fault).\n',
         status=SIGSEGV_STATUS, env=CRASH_ENV,
         scripts={SAMPLE: script('crashThread init 300'), SECOND: script('sleep init 3000'),
                  THIRD: SAMPLE_SCRIPT},
         checks=[ends_with(SAMPLE, 'init thread -> crash')],
         platforms=('linux',), not_isolated=CHILD_ENDS_FIRST),

    # A driver's locale or rounding mode does not reach the report's numbers.
    Case('driver sets a locale with a decimal comma', ['-l', '2'], registry_text=ONE_SAMPLE,
         stdout=ONE_DETAILS, env={'LC_ALL': 'de_DE.UTF-8'},
         scripts={SAMPLE: script('setlocale init ""')},
         checks=[trace_has(SAMPLE, 'init setlocale "" -> "de_DE.UTF-8"')]),
    Case('driver rounds upward', ['-l', '2'], registry_text=ONE_SAMPLE,
         stdout=with_line(ONE_DETAILS, '48000.00Hz', '44100.12Hz'),
         scripts={SAMPLE: script('sampleRate 44100.125', 'rounding init upward')},
         checks=[trace_has(SAMPLE, 'init rounding 2048 -> 0')], platforms=('linux',)),
]


# Under Wine, with both executables side by side: with --view=all a driver
# of the other view is questioned by the other executable, with or without
# --isolate, as an isolated driver is. Each bitness's test driver keeps its
# trace beside itself, so a trace in the other directory is that of a
# process of the other bitness.
def other_driver_trace_has(clsid, *expected):
    def check(run):
        path = os.path.join(run.dir, OTHER_DRIVER_DIR, clsid.upper() + '.trace')
        trace = open(path, encoding='utf-8').read().split('\n') if os.path.exists(path) else []
        missing = [line for line in expected if not any(t.startswith(line) for t in trace)]
        return f'{clsid}: the other bitness\'s trace lacks {missing}:\n' + '\n'.join(trace) \
            if missing else None
    return check


@dataclasses.dataclass
class OtherBitnessCase(ViewsCase):
    # Run a copy of the executable without the other one beside it.
    alone: bool = False


def other_bitness_cases(bits):
    other = 32 if bits == 64 else 64
    own_name, other_name = f'Device {bits}', f'Device {other}'
    blocks = {bits: in_view(listed(own_name, SAMPLE), bits),
              other: in_view(f'Name: {other_name}\nCLSID: {SECOND}\nPath: {OTHER_DRIVER}\n', other)}

    def report(details):
        return 'Found 2 ASIO driver(s).\n' + SEP + ''.join(
            blocks[view] + details.get(view, '') + SEP for view in (64, 32))

    def case(name, args, details, other_script=SAMPLE_SCRIPT, stderr='', status=0, checks=(),
             **extra):
        return OtherBitnessCase(name, ['--view=all'] + args,
                         registry_text=drivers_registry((own_name, SAMPLE)),
                         other_view_text=by_other_driver(drivers_registry((other_name, SECOND))),
                         scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: other_script},
                         stdout=report(details), stderr=stderr, status=status,
                         checks=list(checks), platforms=('windows',), **extra)

    both = {bits: SAMPLE_DETAILS + SAMPLE_CHANNELS, other: SAMPLE_DETAILS + SAMPLE_CHANNELS}
    failed = f'@T Error: Driver "{other_name}" '
    return [
        case('each driver questioned by its own bitness, level 3', ['-l', '3'], both,
             checks=[other_driver_trace_has(SECOND, 'create', 'init ', 'getChannelInfo out 1',
                                            'Release -> 0', 'destroy')]),
        case('each driver questioned by its own bitness, level 1', ['-l', '1'], {},
             checks=[other_driver_untouched(SECOND)]),
        OtherBitnessCase('the other bitness\'s executable is missing', ['--view=all', '-l', '2'],
                  registry_text=drivers_registry((own_name, SAMPLE)),
                  other_view_text=by_other_driver(drivers_registry((other_name, SECOND))),
                  scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: SAMPLE_SCRIPT},
                  stdout=report({bits: SAMPLE_DETAILS}),
                  stderr=failed + 'could not be questioned: its process did not start '
                  f'(C:\\asioprobe-alone\\{READERS[other]} was not found).\n',
                  status=DRIVER_FAILED_STATUS, alone=True, platforms=('windows',),
                  checks=[other_driver_untouched(SECOND)]),
        case('a driver of the other bitness hangs', ['--timeout=2', '-l', '2'],
             {bits: SAMPLE_DETAILS}, other_script=script('hang init'),
             stderr=failed + 'did not answer in init within 2 s; it was stopped.\n',
             status=DRIVER_FAILED_STATUS, checks=[other_driver_trace_has(SECOND, 'init -> hang')]),
        case('a driver of the other bitness crashes', ['-l', '2'], {bits: SAMPLE_DETAILS},
             other_script=script('init crash'),
             stderr=failed + 'crashed in init (exception 0xc0000005).\n',
             status=DRIVER_FAILED_STATUS, checks=[other_driver_trace_has(SECOND, 'init 0x0')]),
    ]


OTHER_BITNESS = {64: other_bitness_cases(64), 32: other_bitness_cases(32)}
