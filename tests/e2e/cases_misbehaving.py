"""Drivers that break their side of the interface: messages and names that
fill their buffers without a NUL, or overrun them, counts no device has,
result codes that are neither success nor ASE_NotPresent, and drivers that
take the process down. Every instance is released exactly once, and a crash
loses none of what was reported before it."""

import os

from harness import Case
from cases_detail import (SAMPLE, SECOND, THIRD, SAMPLE_SCRIPT, SAMPLE_DETAILS,
                          SAMPLE_CHANNELS, NO_CAPABILITIES, CAPABILITIES_259,
                          detail_case, drivers_registry, listed, script, calls,
                          trace_has, released_once_after_separator, not_loaded,
                          with_line)
from cases_listing import SEP

SIGSEGV_STATUS = -11
ASE_SUCCESS = 0x3F4847A0
# With --isolate the run outlives the crash: cases_isolation.py has those.
IN_PROCESS_CRASH = 'the crash ends the run only without --isolate'
PROBED_RATES = (8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000)

# A sanitized build must let the driver's fault through as the signal, as a
# plain build does, rather than report it and exit with its own status.
CRASH_ENV = {'ASAN_OPTIONS': ':'.join(
    option for option in (os.environ.get('ASAN_OPTIONS'), 'handle_segv=0') if option)}


def released_exactly_once(run):
    """Each instance created is destroyed by exactly one Release to 0, and
    never called after."""
    for clsid in run.case.scripts:
        trace = run.trace(clsid)
        created = trace.count('create')
        to_zero = [line for line in trace if line.startswith('Release -> 0 ')]
        late = [line for line in trace if 'after destroy' in line]
        if late or len(to_zero) != created or trace.count('destroy') != created:
            return f'{clsid}: {created} created, released to 0 {len(to_zero)} times:\n' + \
                '\n'.join(trace)
    return None


def ends_with(clsid, last):
    def check(run):
        trace = run.trace(clsid)
        return None if trace and trace[-1] == last else \
            f'{clsid}: trace does not end with {last!r}:\n' + '\n'.join(trace)
    return check


def init_crashed_with_all_written(clsid):
    """init was the last call, and when it came the file held all of the
    report that it holds now."""
    def check(run):
        size = len(run.stdout.encode('utf-8'))
        return ends_with(clsid, f'init 0x0 console=none stdout={size} -> crash')(run)
    return check


def channel_calls(clsid, direction, expected):
    def check(run):
        found = [c for c in calls(run, clsid, 'getChannelInfo') if c.split(' ')[1] == direction]
        return None if len(found) == expected else \
            f'{clsid}: {len(found)} getChannelInfo {direction} calls, expected {expected}'
    return check


def channel(direction, index, name, active='active', type_='18 (ASIOSTInt32LSB)', group=0):
    return (f'{direction} channel {index} {active}\n\tName: {name}\n'
            f'\tSample type: {type_}\n\tChannel group: {group}\n')


def counts(inputs, outputs):
    return with_line(SAMPLE_DETAILS, 'Input channels: 2\nOutput channels 2',
                     f'Input channels: {inputs}\nOutput channels {outputs}')


def odd_answers(code):
    """Every capability query, output ready and every probed rate answer
    `code`, neither success nor failure as the interface names them."""
    lines = [f'future default {code}', f'ioFormat default {code}',
             f'canSampleRate default {code}', f'outputReady {code}']
    lines += [f'future {selector} {code}' for selector in range(9, 17)]
    lines += [f'ioFormat {fmt} {code}' for fmt in (0, 1)]
    lines += [f'canSampleRate {rate} {code}' for rate in PROBED_RATES]
    details = with_line(with_line(with_line(
        SAMPLE_DETAILS, CAPABILITIES_259, NO_CAPABILITIES),
        'Supported rates: 44100Hz, 48000Hz, 96000Hz\n', 'Supported rates: \n'),
        'ASIOOutputReady: supported', 'ASIOOutputReady: not supported')
    return detail_case(f'future and canSampleRate answer {code}', lines, details,
                       checks=[trace_has(SAMPLE, f'future 9 null -> {code}',
                                         f'future 0x23112004 fmt=1 -> {code}',
                                         f'canSampleRate 192000 -> {code}')])


def writes_to_stdout(how):
    """The driver writes a line to standard output in init and in each
    getChannelInfo: the report is what it is without them, and they come
    out on standard error."""
    return detail_case(f'driver writes to standard output through {how}',
                       [f'{how} init "{how} in init\\n"',
                        f'{how} getChannelInfo "{how} in getChannelInfo\\n"'],
                       SAMPLE_DETAILS + SAMPLE_CHANNELS, level='3',
                       stderr=f'{how} in init\n' + f'{how} in getChannelInfo\n' * 4,
                       checks=[trace_has(SAMPLE, f'init {how} "{how} in init\\x0A"')])


CLAIMED = 2147483647
QUESTIONED = 65536


def many_inputs():
    """The report of a driver that claims 2^31-1 inputs and answers for
    every one: the count as claimed, the first 65536 channels."""
    inputs = [channel('Input', 0, 'In 1'), channel('Input', 1, 'In 2', 'not active')]
    inputs += [channel('Input', i, f'In {i + 1}') for i in range(2, QUESTIONED)]
    outputs = SAMPLE_CHANNELS[SAMPLE_CHANNELS.index('Output channel 0'):]
    return counts(CLAIMED, 2) + ''.join(inputs) + outputs


CASES = [
    # Each channel kept costs memory: the first 65536 of a direction are
    # questioned, in an address space of 512 MB. Under valgrind the tool
    # reads the child's 65536 channels in some 20 s of the default 30, and
    # a busy machine took it past them.
    detail_case('a driver claims 2^31-1 answering inputs', [f'channels {CLAIMED} 2'],
                many_inputs(),
                f'@T Warning: Driver "Sample Device" claims {CLAIMED} input channels; only the'
                f' first {QUESTIONED} are questioned.\n',
                level='3', address_space_mb=512, isolate_args=['--timeout=300'],
                checks=[channel_calls(SAMPLE, 'in', QUESTIONED)]),
    # Through the C library's buffer, which the report no longer shares,
    # and past it, to the system's standard output.
    writes_to_stdout('printf'),
    writes_to_stdout('writeStdout'),

    # The error message: only its first 256 bytes count, however far the
    # driver writes into the slack behind them (4096 bytes, the limit).
    detail_case('init fails with a message that fills all the slack',
                ['init 0', 'errorMessage fill 4352 "0123456789abcdef"'], '',
                '@T Error: Fail to initialize Sample Device.\n'
                '@T Error: ' + '0123456789abcdef' * 16 + '\n',
                checks=[trace_has(SAMPLE, 'getErrorMessage wrote 4352')]),
    # The 256th byte starts a character that the cut leaves incomplete: the
    # locale rejects the text, and the line stays, empty.
    detail_case('init fails with 256 bytes that end inside a character',
                ['init 0', 'errorMessage raw "' + 'a' * 255 + '\\xc3\\xa9"'], '',
                '@T Error: Fail to initialize Sample Device.\n'
                '@T Error: \n',
                env={'LC_ALL': 'C.UTF-8'}),

    # Names that fill the record: one record serves all channels of a
    # direction, so a shorter name without NUL ends in the one before it.
    detail_case('channel names of 32 bytes without NUL', [
        'channels 2 3',
        'channel in 0 name raw "' + 'A' * 32 + '"',
        'channel in 1 name raw "xy"',
        'channel out 0 name raw "' + '0123456789' * 4 + '"',
        'channel out 1 name "z"',
        'channel out 2 name raw "' + 'b' * 31 + '\\xc3\\xa9"'],
        counts(2, 3) +
        channel('Input', 0, 'A' * 32) + channel('Input', 1, 'xy' + 'A' * 30, 'not active') +
        channel('Output', 0, ('0123456789' * 4)[:32]) + channel('Output', 1, 'z') +
        channel('Output', 2, ''),
        level='3', env={'LC_ALL': 'C.UTF-8'}),

    # Counts no device has: the first channel that fails ends the questions,
    # at level 2 as at level 3.
    detail_case('2^31-1 outputs, the 101st fails',
                ['channels 1 2147483647', 'channel out 100 result ASE_NotPresent'], '',
                '@T Error: Fail to get output channel info. Channel number 100.\n',
                checks=[channel_calls(SAMPLE, 'out', 101), channel_calls(SAMPLE, 'in', 1)]),
    detail_case('2^31-1 inputs, every one fails',
                ['channels 2147483647 2147483647', 'channel in default result 1'], '',
                '@T Error: Fail to get input channel info. Channel number 0.\n', level='3',
                checks=[channel_calls(SAMPLE, 'in', 1), channel_calls(SAMPLE, 'out', 0)]),
    detail_case('-2^31 inputs, one output', ['channels -2147483648 1'],
                counts(-2147483648, 1) + channel('Output', 0, 'Out 1'), level='3',
                checks=[channel_calls(SAMPLE, 'in', 0)]),
    detail_case('two inputs, -2^31 outputs', ['channels 2 -2147483648'],
                counts(2, -2147483648) + SAMPLE_CHANNELS.split('Output channel 0')[0], level='3',
                checks=[channel_calls(SAMPLE, 'out', 0)]),
] + [odd_answers(code) for code in (1, -1, 0x7FFFFFFF, ASE_SUCCESS + 1)] + [

    # A driver that crashes the process: what was reported before it is in
    # the file, up to its own path line, one line names the driver and the
    # call, and the status is the signal's.
    Case('init crashes between two drivers', ['-l', '2'],
         registry_text=drivers_registry(('A first', SAMPLE), ('B crashing', SECOND),
                                        ('C never reached', THIRD)),
         stdout='Found 3 ASIO driver(s).\n' + SEP + listed('A first', SAMPLE) +
         SAMPLE_DETAILS + SEP + listed('B crashing', SECOND),
         stderr='@T Error: Driver "B crashing" crashed in init (signal 11, Segmentation fault).\n',
         status=SIGSEGV_STATUS, env=CRASH_ENV, not_isolated=IN_PROCESS_CRASH,
         scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: script('init crash'), THIRD: SAMPLE_SCRIPT},
         checks=[released_once_after_separator(SAMPLE, 'A first'),
                 init_crashed_with_all_written(SECOND), not_loaded(THIRD)]),
    Case('getChannelInfo crashes in the last driver', ['-l', '3'],
         registry_text=drivers_registry(('A first', SAMPLE), ('B crashing', SECOND)),
         stdout='Found 2 ASIO driver(s).\n' + SEP + listed('A first', SAMPLE) +
         SAMPLE_DETAILS + SAMPLE_CHANNELS + SEP + listed('B crashing', SECOND),
         stderr='@T Error: Driver "B crashing" crashed in getChannelInfo'
                ' (signal 11, Segmentation fault).\n',
         status=SIGSEGV_STATUS, env=CRASH_ENV, not_isolated=IN_PROCESS_CRASH,
         scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: script('channel in 1 crash')},
         checks=[released_once_after_separator(SAMPLE, 'A first'),
                 ends_with(SECOND, 'getChannelInfo in 1 -> crash')]),
    # The log of the drivers before is kept too; level 2 questions every
    # channel as well.
    Case('getChannelInfo crashes after a failed and a good driver', ['-l', '2'],
         registry_text=drivers_registry(('A failing', THIRD), ('B good', SAMPLE),
                                        ('C crashing', SECOND)),
         stdout='Found 3 ASIO driver(s).\n' + SEP + listed('A failing', THIRD) + SEP +
         listed('B good', SAMPLE) + SAMPLE_DETAILS + SEP + listed('C crashing', SECOND),
         stderr='@T Error: Fail to initialize A failing.\n@T Error: no device\n'
                '@T Error: Driver "C crashing" crashed in getChannelInfo'
                ' (signal 11, Segmentation fault).\n',
         status=SIGSEGV_STATUS, env=CRASH_ENV, not_isolated=IN_PROCESS_CRASH,
         scripts={THIRD: script('init 0', 'errorMessage "no device"'), SAMPLE: SAMPLE_SCRIPT,
                  SECOND: script('channel out 0 crash')},
         checks=[released_once_after_separator(SAMPLE, 'B good'),
                 ends_with(SECOND, 'getChannelInfo out 0 -> crash')]),
]

for case in CASES:
    if case.status != SIGSEGV_STATUS:
        case.checks.append(released_exactly_once)
