"""--stream: each driver's buffers created, started for a second with
silent outputs, and its callbacks timed, played by the test driver's own
streaming thread.

The figures of a stream vary from run to run, so a case gives each of its
stream lines as a pattern with a test of the numbers it holds: ranges that
a broken implementation cannot meet (a clock 5000 ppm fast must measure
near +5000 ppm, a second at 48 kHz in buffers of 256 must count about 187
callbacks), never a value the run does not determine. The lines before
them and the separator after them are compared exactly. Every case also
checks the trace: the count of callbacks the report gives is the count the
driver made, the outputs held silence whenever the driver looked, and a
createBuffers or a start that succeeded was undone."""

import dataclasses
import json
import math
import re

from harness import Case, ISOLATE
from cases_detail import (SAMPLE, SECOND, SAMPLE_DETAILS, SAMPLE_CHANNELS, HEAD1, ONE_SAMPLE,
                          SAMPLE_SCRIPT, drivers_registry, listed, script, calls, trace_has)
from cases_listing import SEP, USAGE
from cases_misbehaving import CRASH_ENV, SIGSEGV_STATUS

DRIVER_FAILED_STATUS = 2
USAGE_STATUS = 255
PERIOD_MS = 1000.0 * 256 / 48000
# Each run's figures are held to these; a wrapper such as valgrind slows
# every callback, and cases() widens them then. A clock measured over one
# second strays by some hundred ppm on a busy machine or in a sanitized
# build, which still tells +5000 and -5000 ppm from 0.
STRICT = {'callbacks': 10, 'period_ms': 0.1, 'ppm': 1500, 'seconds': 0.2, 'late': 5}
# Under valgrind the first callbacks wait while the host's code is
# translated, by tens of milliseconds once another process shares the
# cores, and the driver then catches up on its schedule: the period of ten
# callbacks came out at a sixth to a twentieth of the nominal one, and the
# clock of a second at +5000 to +10000 ppm. The pace tells nothing there, so the
# period and the clock's ppm are not held; the counts, the lines and their
# agreement are.
WRAPPED = {'callbacks': 100, 'period_ms': math.inf, 'ppm': math.inf, 'seconds': 5.0,
           'late': 100}
# Under Wine the callbacks of a child process (--isolate) are disturbed
# now and then by a millisecond: a clock measured over a second strays by
# up to some 900 ppm, now and then by 1700, and the period of ten callbacks
# by a tenth of a millisecond. 2500 ppm still tells +5000 and -5000 from 0.
WINE = dict(STRICT, period_ms=0.2, ppm=2500)
TOLERANCE = dict(STRICT)


def near(value, target, slack):
    return abs(value - target) <= TOLERANCE[slack]


# --- the lines ---------------------------------------------------------------

def line(pattern, test=None):
    """A report line: a regular expression, and a test of its groups (a
    function of the match that returns an error text or None)."""
    return (pattern, test)


def head(seconds=1):
    def test(m):
        elapsed = float(m[1])
        return None if seconds <= elapsed <= seconds + TOLERANCE['seconds'] else \
            f'streamed {elapsed} s, asked for {seconds}'
    return line(r'Stream: 48000 Hz, buffer 256 \(5\.33 ms\), 2 inputs, 2 outputs, (\d+\.\d\d) s',
                test)


def callbacks(count=None, kind='bufferSwitchTimeInfo', late=0, after_stop=0, seconds=1,
              period=True, spread=None, lost_ms=0):
    """The Callbacks line: `count` a number or None for a second's worth
    (187 at 48 kHz/256); `period` whether the period is the nominal one;
    `spread` (min at most, max at least) in ms, else min and max within a
    tenth of a period of it."""
    due = seconds * 48000 / 256
    made_due = (seconds - lost_ms / 1000) * 48000 / 256

    def test(m):
        made, expected, period_ms, low, high = int(m[1]), int(m[2]), float(m[3]), float(m[4]), \
            float(m[5])
        if count is None and not near(made, made_due, 'callbacks') or \
                count is not None and made != count:
            return f'{made} callbacks, expected {count or made_due}'
        if not near(expected, due, 'callbacks'):
            return f'{expected} expected, should be about {due}'
        if not low <= period_ms <= high:
            return f'period {period_ms} not between min {low} and max {high}'
        if period and not near(period_ms, PERIOD_MS, 'period_ms'):
            return f'period {period_ms} ms, nominal {PERIOD_MS:.3f}'
        if spread and not (low <= spread[0] and high >= spread[1]):
            return f'min {low}, max {high}: the jitter should spread them to {spread}'
        # A loaded machine delays a few callbacks by more than half a
        # period; a dropout must show all the same.
        if not late <= int(m[6]) <= late + TOLERANCE['late']:
            return f'late {m[6]}, expected {late} and at most {TOLERANCE["late"]} more'
        if int(m[7]) != after_stop:
            return f'after stop {m[7]}, expected {after_stop}'
        return None
    return line(r'Callbacks: (\d+) of (\d+) expected \(' + kind + r'\), period (\d+\.\d{3}) ms, '
                r'min (\d+\.\d\d), max (\d+\.\d\d), late (\d+), after stop (\d+)', test)


def sample_clock(ppm=0, not_advancing=None):
    """The sample clock within TOLERANCE of `ppm` (None: not checked), its
    rate and ppm agreeing; `not_advancing` a function of the count of
    positions that did not advance, else none may be counted."""
    def test(m):
        rate, measured = float(m[1]), int(m[2])
        if abs((rate / 48000 - 1) * 1e6 - measured) > 3:
            return f'{rate} Hz is not {measured:+d} ppm of 48000 Hz'
        if ppm is not None and not near(measured, ppm, 'ppm'):
            return f'{measured:+d} ppm, the driver runs at {ppm:+d}'
        stuck = int(m[3]) if m[3] else 0
        if not_advancing is None and stuck or not_advancing and not not_advancing(stuck):
            return f'{stuck} positions not one buffer on'
        return None
    return line(r'Sample clock: (\d+\.\d) Hz against the system clock \(([+-]\d+) ppm\)'
                r'(?:, (\d+) positions not one buffer on)?', test)


def exact(text):
    return line(re.escape(text))


CLOCK = exact('Clock sources: 0 Internal (current)')
LATENCIES = exact('Latencies while streaming: input 288, output 320')
NO_MESSAGES = exact('Driver messages: none')
SILENT = exact('Input peaks: In 1 silent, In 2 silent')


def normal(*replaced, **callback_figures):
    """The lines of a stream that goes well, with lines replaced by their
    position (a dict {index: line}) and the Callbacks line's figures."""
    lines = [head(), CLOCK, LATENCIES, callbacks(**callback_figures), sample_clock(),
             NO_MESSAGES, SILENT]
    for changes in replaced:
        for index, new in changes.items():
            lines[index] = new
    return lines


# --- the checks --------------------------------------------------------------

def line_problem(text, line, out):
    """What is wrong with the report's line `text` against one stream
    line (a pattern and a test of its match), or None; `out` is the whole
    report, shown with a line that does not match."""
    pattern, test = line
    match = re.fullmatch(pattern, text)
    if not match:
        return f'{text!r} is not {pattern!r}:\n{out}'
    problem = test(match) if test else None
    return f'{text!r}: {problem}' if problem else None


def stream_lines(lines, after=SEP):
    """Standard output is the case's own (its placeholders substituted)
    without its last `after`, one line matching each of `lines`, then
    `after`."""
    def check(run):
        out = run.stdout
        before = run.expected_stdout[:-len(after)]
        if not out.startswith(before):
            return f'the report does not begin with the block:\n{out}'
        rest = out[len(before):].split('\n')
        got, tail = rest[:len(lines)], '\n'.join(rest[len(lines):])
        if len(got) < len(lines) or tail != after:
            return f'the stream has not {len(lines)} lines before {after!r}:\n{out}'
        for text, want in zip(got, lines):
            problem = line_problem(text, want, out)
            if problem:
                return problem
        return None
    return check


def stop_figures(trace):
    """The test driver's counts on its stop and disposeBuffers lines."""
    stop = next((l for l in trace if l.startswith('stop -> ') and 'callbacks=' in l), None)
    dispose = next((l for l in trace if l.startswith('disposeBuffers -> ')), None)
    made = re.search(r'made=(\d+)', dispose or '')
    return stop, int(made.group(1)) if made else None


def undone_and_silent(clsid):
    """A createBuffers that succeeded is followed by disposeBuffers, a start
    that succeeded by stop; each is made once; the outputs held silence
    whenever the driver looked; the callbacks the report counts are those
    the driver made."""
    def check(run):
        trace = run.trace(clsid)
        shown = '\n'.join(trace)
        for step, undo in (('createBuffers', 'disposeBuffers'), ('start', 'stop')):
            made = [i for i, l in enumerate(trace) if l.split(' ')[0] == step]
            if len(made) > 1:
                return f'{clsid}: {step} called {len(made)} times:\n{shown}'
            if made and re.match(step + r'( \d+ \d+)? -> 0\b', trace[made[0]]) and \
                    not any(l.split(' ')[0] == undo for l in trace[made[0]:]):
                return f'{clsid}: {step} succeeded, no {undo} followed:\n{shown}'
        stop, made = stop_figures(trace)
        if stop and 'outputs=silent' not in stop:
            return f'{clsid}: the outputs were not silent: {stop}'
        count = re.search(r'Callbacks: (\d+) of .* after stop (\d+)', run.stdout)
        if count and stop:
            reported = int(count.group(1))
            driver = int(re.search(r'callbacks=(\d+)', stop).group(1))
            # The driver counts a callback once it has returned; one that
            # stop's call overtook is counted after stop by the tool.
            if not 0 <= reported - driver <= 1 or \
                    made is not None and reported + int(count.group(2)) != made:
                return (f'{clsid}: reported {reported} callbacks and {count.group(2)} after '
                        f'stop, the driver made {driver} before stop and {made} in all')
        return None
    return check


def never_streamed(clsid):
    """Without --stream no call of the stream is made."""
    def check(run):
        found = [l for l in run.trace(clsid) if l.split(' ')[0] in (
            'createBuffers', 'start', 'stop', 'disposeBuffers', 'getSamplePosition',
            'getClockSources')]
        return f'{clsid}: called {found}' if found else None
    return check


# --- the JSON document's stream object ------------------------------------

def stream_object(test):
    """The first driver's `stream` object passes `test` (which returns an
    error text or None). json_model checks the rest of the document."""
    def check(run):
        try:
            stream = json.loads(run.stdout)['drivers'][0]['stream']
        except (ValueError, KeyError, IndexError) as error:
            return f'no stream object ({error!r}):\n{run.stdout}'
        problem = test(stream)
        return f'stream object: {problem}\n{json.dumps(stream, indent=1)}' if problem else None
    return check


def figures_of_a_good_second(stream):
    """The figures of a second that went well, each against the others."""
    calls_ = stream['callbacks']
    intervals = stream['intervals']
    steps = [(s['call'], s['result']) for s in stream['steps']]
    if steps != [(c, 0) for c in ('getClockSources', 'createBuffers', 'getLatencies', 'start',
                                  'stop', 'disposeBuffers')]:
        return f'steps {steps}'
    if stream['failed'] or stream['failedStep'] is not None:
        return 'failed'
    if not 1 <= stream['elapsedSeconds'] <= 1 + TOLERANCE['seconds']:
        return f'elapsed {stream["elapsedSeconds"]}'
    if not near(calls_['count'], 187.5, 'callbacks') or calls_['recorded'] != calls_['count'] \
            or calls_['bufferSwitchTimeInfo'] != calls_['count'] or calls_['bufferSwitch']:
        return f'callbacks {calls_}'
    if abs(calls_['expected'] - stream['elapsedSeconds'] * 48000 / 256) > 1e-6:
        return 'expected is not the elapsed time at 48000/256'
    if sum(b['count'] for b in intervals['histogram']) != calls_['recorded'] - 1:
        return 'the histogram does not hold every interval'
    if [b['belowPeriods'] for b in intervals['histogram']] != \
            [0.25, 0.5, 0.75, 0.9, 1.1, 1.25, 1.5, 2.0, 3.0, None]:
        return 'the histogram bins'
    if intervals['histogram'][4]['count'] < (calls_['recorded'] - 1) * 0.5 and TOLERANCE == STRICT:
        return 'half the intervals should be within a tenth of the period'
    if not intervals['minMs'] <= intervals['periodMs'] <= intervals['maxMs'] or \
            intervals['late'] > TOLERANCE['late']:
        return f'intervals {intervals}'
    clock = stream['sampleClock']
    if not near(clock['ppm'], 0, 'ppm') or clock['positionsMissing'] or \
            clock['positionsNotAdvancing'] or abs(clock['measuredRate'] / 48000 - 1 -
                                                  clock['ppm'] / 1e6) > 1e-9:
        return f'sample clock {clock}'
    if stream['messages'] != {'kAsioSelectorSupported': 2, 'kAsioEngineVersion': 1,
                              'kAsioSupportsTimeInfo': 1}:
        return f'messages {stream["messages"]}'
    peaks = stream['inputPeaks']
    if [(p['channel'], p['name'], p['measured']) for p in peaks] != [(0, 'In 1', True),
                                                                    (1, 'In 2', True)] \
            or abs(peaks[0]['peak'] - 10 ** (-6 / 20)) > 1e-6 or abs(peaks[0]['dbfs'] + 6) > 1e-4 \
            or peaks[1]['peak'] != 0 or peaks[1]['dbfs'] is not None:
        return f'peaks {peaks}'
    if stream['latencies'] != {'input': 600, 'output': 700}:
        return f'latencies {stream["latencies"]}'
    if stream['clockSources'] != {'count': 2, 'sources': [
            {'index': 0, 'associatedChannel': -1, 'associatedGroup': -1, 'current': False,
             'name': 'Internal'},
            {'index': 1, 'associatedChannel': 0, 'associatedGroup': 1, 'current': True,
             'name': 'S/PDIF'}]}:
        return f'clock sources {stream["clockSources"]}'
    return None


def failed_at(step, result, called):
    def test(stream):
        steps = [s['call'] for s in stream['steps']]
        failed = [s for s in stream['steps'] if s['call'] == step]
        if not stream['failed'] or stream['failedStep'] != step or steps != called or \
                not failed or failed[0]['result'] != result:
            return f'expected {step} failing with {result} after {called}'
        return None
    return test


# --- the table ---------------------------------------------------------------

def stream_case(name, lines, stream, status=0, args=('--stream=1',), details=SAMPLE_DETAILS,
                checks=(), registry=ONE_SAMPLE, clsid=SAMPLE, before=None, **extra):
    """The sample device, its script ending with `lines`, run with `args`;
    `stream` the stream's lines. Standard output is compared for the block
    and the separator; the JSON run of the case compares the block as the
    other cases do (json_model), and its stream object in JSON_CHECKS."""
    before = HEAD1 + details if before is None else before
    return Case(name, list(args), registry_text=registry, stdout=before + SEP,
                compare_stdout=False, status=status,
                scripts={clsid: script(*lines)} if isinstance(lines, (list, tuple)) else lines,
                checks=[stream_lines(stream), undone_and_silent(clsid)] + list(checks),
                **extra)


SOURCES = ['clockSource 0 -1 -1 0 "Internal"', 'clockSource 1 0 1 1 "S/PDIF"']
FORTY = ['stream ignoreRoom'] + [f'clockSource {i} -1 -1 {int(i == 0)} "Source {i}"'
                                 for i in range(40)]


def peak_case(code, name):
    return stream_case(f'stream: input peaks of type {code} ({name})',
                       ['channel in default type %d' % code, 'stream input 0 -6'],
                       normal({6: exact('Input peaks: In 1 -6.0 dBFS, In 2 silent')}))


def failure_case(step_line, failure, shown=(), undone=()):
    """A step that fails: its line first, then what the steps before it
    found, the status 2, and the undo in the trace."""
    step = failure.split(' ')[0]
    return stream_case(f'stream: {step} fails', [step_line],
                       [exact(f'Stream: {failure}')] + list(shown), status=DRIVER_FAILED_STATUS,
                       checks=[trace_has(SAMPLE, *undone)] if undone else [])


# The selectors the host is asked about in createBuffers, and its answers;
# None: not supported, answered 0. kAsioSupportsTimeCode is supported, and
# answered 0.
ANSWERS = [(3, 1), (4, 1), (5, 1), (6, 1), (8, 0), (9, None), (10, None), (11, None), (12, None),
           (13, None), (14, None), (15, 1), (99, None)]


def positions_asked(expected):
    """getSamplePosition was asked in every callback, or never."""
    def check(run):
        stop = stop_figures(run.trace(SAMPLE))[0] or ''
        found = re.search(r'callbacks=(\d+) getSamplePosition=(\d+)', stop)
        if not found:
            return f'no stop line: {stop!r}'
        asked = int(found.group(2))
        if asked != (int(found.group(1)) if expected else 0):
            return f'getSamplePosition asked {asked} times: {stop}'
        return None
    return check


CASES = [
    # A driver that changes its latencies once the buffers exist, with two
    # clock sources, the second current, and a signal on its first input.
    stream_case('stream: a second of a driver that behaves',
                SOURCES + ['streamLatencies 600 700', 'stream input 0 -6'],
                normal({1: exact('Clock sources: 0 Internal, 1 S/PDIF (current)'),
                        2: exact('Latencies while streaming: input 600, output 700'),
                        6: exact('Input peaks: In 1 -6.0 dBFS, In 2 silent')}),
                checks=[trace_has(SAMPLE, 'getLatencies -> 0 in=288 out=320',
                                  'getClockSources room=32 -> 0 count=2 wrote=2')]),
    stream_case('stream: no clock source', ['clockSources none'],
                normal({1: exact('Clock sources: none')})),
    # Room for 32 is given; a driver that writes 40 must not harm the tool.
    stream_case('stream: a driver that writes more clock sources than room',
                FORTY, normal({1: exact('Clock sources: 0 Source 0 (current), ' + ', '.join(
                    f'{i} Source {i}' for i in range(1, 32)) + ' (40 reported)')}),
                checks=[trace_has(SAMPLE, 'getClockSources room=32 -> 0 count=40 wrote=40')]),

    # The callbacks.
    stream_case('stream: callbacks with jitter', ['stream jitter 1000'],
                normal({4: sample_clock(ppm=None)}, spread=(PERIOD_MS - 0.5, PERIOD_MS + 0.5))),
    stream_case('stream: a dropout of 100 ms after 50 callbacks', ['stream gap 50 100'],
                normal({3: callbacks(late=1, period=False, lost_ms=100),
                        4: sample_clock(not_advancing=lambda n: n == 1)})),
    stream_case('stream: callbacks that stop after 10', ['stream stopAfter 10'],
                normal({3: callbacks(count=10), 4: sample_clock(ppm=None)})),
    stream_case('stream: the first callback inside start', ['stream callbackInStart'],
                normal()),
    # The record and the buffers stay valid until disposeBuffers is done.
    stream_case('stream: stop does not wait for the callback in progress', ['stream noWaitInStop'],
                normal(after_stop=1)),
    stream_case('stream: bufferSwitch, positions from getSamplePosition',
                ['stream callback plain'], normal(kind='bufferSwitch'),
                checks=[positions_asked(True)]),
    stream_case('stream: bufferSwitchTimeInfo, positions from the time info',
                ['stream callback timeInfo'], normal(), checks=[positions_asked(False)]),

    # The sample clock.
    stream_case('stream: a clock 5000 ppm fast', ['stream ppm 5000'],
                normal({4: sample_clock(ppm=5000)})),
    stream_case('stream: a clock 5000 ppm slow', ['stream ppm -5000'],
                normal({4: sample_clock(ppm=-5000)})),
    stream_case('stream: positions that stop advancing after 100', ['stream stuckAfter 100'],
                normal({4: sample_clock(ppm=None, not_advancing=lambda n: near(n, 87, 'callbacks'))})),
    # Only the low word is written: the high word must be the tool's zero.
    stream_case('stream: getSamplePosition fills only the low word',
                ['stream callback plain', 'stream lowWordOnly'], normal(kind='bufferSwitch')),
    stream_case('stream: no sample position', ['stream callback plain',
                                               'getSamplePosition ASE_NotPresent'],
                normal({4: exact('Sample clock: not measured, too few sample positions')},
                       kind='bufferSwitch')),

    # What the driver tells the host, and what the host answers.
    stream_case('stream: driver messages and a rate change',
                ['stream message 20 3', 'stream message 30 3', 'stream message 40 15',
                 'stream message 50 99 7', 'stream rateChange 60 44100'],
                normal({5: exact('Driver messages: kAsioResetRequest 2, kAsioOverload 1, '
                                 'other selectors 1, sampleRateDidChange 1 (last 44100 Hz)')}),
                checks=[trace_has(SAMPLE, 'asioMessage 3 0 -> 1', 'asioMessage 15 0 -> 1',
                                  'asioMessage 99 7 -> 0', 'sampleRateDidChange 44100')]),
    stream_case('stream: the host answers as a host of today',
                [f'stream ask {s}' for s in (3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 99)],
                normal({5: exact('Driver messages: kAsioResetRequest 1, kAsioBufferSizeChange 1, '
                                 'kAsioResyncRequest 1, kAsioLatenciesChanged 1, kAsioMMCCommand 1, '
                                 'kAsioOverload 1, other selectors 1')}),
                checks=[trace_has(SAMPLE, *[
                    f'asioMessage 1 {s} -> {int(a is not None)}' for s, a in ANSWERS] + [
                    f'asioMessage {s} 0 -> {a or 0}' for s, a in ANSWERS])]),
] + [peak_case(code, name) for code, name in (
    (16, 'Int16LSB'), (17, 'Int24LSB'), (18, 'Int32LSB'), (19, 'Float32LSB'), (20, 'Float64LSB'),
    (24, 'Int32LSB16'), (25, 'Int32LSB18'), (26, 'Int32LSB20'), (27, 'Int32LSB24'),
    (0, 'Int16MSB'), (1, 'Int24MSB'), (2, 'Int32MSB'), (3, 'Float32MSB'), (4, 'Float64MSB'),
    (11, 'Int32MSB24'))] + [
    stream_case('stream: input peaks of a type without a PCM layout',
                ['channel in default type 32', 'stream input 0 -6'],
                normal({6: exact('Input peaks: In 1 not measured, In 2 not measured')})),

    # Each step that fails ends the sequence, but for the undo.
    failure_case('getClockSources ASE_NotPresent', 'getClockSources failed: ASE_NotPresent (-1000)'),
    failure_case('createBuffers -999', 'createBuffers failed: ASE_HWMalfunction (-999)',
                 shown=[CLOCK]),
    failure_case('streamLatencies 1 2 ASE_NotPresent', 'getLatencies failed: ASE_NotPresent (-1000)',
                 shown=[CLOCK], undone=['disposeBuffers -> 0 made=0']),
    failure_case('start -995', 'start failed: ASE_NoClock (-995)',
                 shown=[CLOCK, LATENCIES], undone=['disposeBuffers -> 0 made=0']),
    stream_case('stream: stop fails', ['stop -999'],
                normal() + [exact('Stream: stop failed: ASE_HWMalfunction (-999)')],
                status=DRIVER_FAILED_STATUS),
    stream_case('stream: disposeBuffers fails', ['disposeBuffers -997'],
                normal() + [exact('Stream: disposeBuffers failed: ASE_InvalidMode (-997)')],
                status=DRIVER_FAILED_STATUS),
    stream_case('stream: stop and disposeBuffers fail', ['stop -999', 'disposeBuffers -997'],
                normal() + [exact('Stream: stop failed: ASE_HWMalfunction (-999)'),
                            exact('Stream: disposeBuffers failed: ASE_InvalidMode (-997)')],
                status=DRIVER_FAILED_STATUS),
    stream_case('stream: no callback at all', ['stream none'],
                [head(), CLOCK, LATENCIES, exact('Stream: no callback within 1 s'), NO_MESSAGES],
                status=DRIVER_FAILED_STATUS),
    # Of two drivers the first fails to stream: the second streams all the
    # same, and the status says a driver failed.
    stream_case('stream: a failing stream does not stop the next driver',
                {SAMPLE: script('createBuffers -999'), SECOND: SAMPLE_SCRIPT},
                [exact('Stream: createBuffers failed: ASE_HWMalfunction (-999)'), CLOCK,
                 exact(SEP.rstrip('\n')),
                 exact('Name: Second'), exact(f'CLSID: {SECOND}'), line(r'Path: \S+'),
                 *[exact(l) for l in SAMPLE_DETAILS.split('\n')[:-1]]] + normal(),
                registry=drivers_registry(('Sample Device', SAMPLE), ('Second', SECOND)),
                before='Found 2 ASIO driver(s).\n' + SEP + listed('Sample Device', SAMPLE)
                + SAMPLE_DETAILS, status=DRIVER_FAILED_STATUS,
                checks=[undone_and_silent(SECOND)], not_isolated=None),

    # The command line.
    stream_case('stream: --stream is two seconds', [], normal({0: head(2)}, seconds=2),
                args=['--stream']),
    stream_case('stream: -l 3 streams after the channels', [], normal(),
                args=['-l', '3', '--stream=1'], details=SAMPLE_DETAILS + SAMPLE_CHANNELS),
    stream_case('stream: --stream=1 -l 2', [], normal(),
                args=['--stream=1', '-l', '2']),
] + [
    Case(f'stream: --stream{value} is refused', ['--stream' + value],
         registry_text=ONE_SAMPLE, scripts={SAMPLE: SAMPLE_SCRIPT},
         stderr=f"'{shown}' is not a correct value for option 'stream': 1 to 60 seconds.\n"
         + USAGE, status=USAGE_STATUS, checks=[never_streamed(SAMPLE)])
    for value, shown in (('=0', '0'), ('=61', '61'), ('=-1', '-1'))
] + [
    Case(f'stream: --stream at level {level} is refused', ['-l', level, '--stream'],
         registry_text=ONE_SAMPLE, scripts={SAMPLE: SAMPLE_SCRIPT},
         stderr=f"Option 'stream' needs dump level 2 or above, not {level}.\n" + USAGE,
         status=USAGE_STATUS, checks=[never_streamed(SAMPLE)])
    for level in ('0', '1')
] + [
    # Without --stream, no driver is started.
    Case(f'stream: no stream without --stream at level {level}', ['-l', level],
         registry_text=ONE_SAMPLE, scripts={SAMPLE: SAMPLE_SCRIPT},
         stdout=HEAD1 + SAMPLE_DETAILS + (SAMPLE_CHANNELS if level == '3' else '') + SEP,
         checks=[never_streamed(SAMPLE)])
    for level in ('2', '3')
]

# A value that is not a number: wx's own message.
CASES.append(Case('stream: --stream=x is refused', ['--stream=x'], registry_text=ONE_SAMPLE,
                  scripts={SAMPLE: SAMPLE_SCRIPT},
                  stderr="'x' is not a correct numeric value for option 'stream'.\n" + USAGE,
                  status=USAGE_STATUS,
                  checks=[never_streamed(SAMPLE)]))

# A crash or a hang in a step, and in the driver's own thread. Without
# --isolate a crash ends the run with the block out; a hang hangs the run
# as any call does, so it is run with --isolate only. With --isolate the
# child sends the block before it streams, so a driver that ends the child
# while it streams leaves its block and its error line, as without it.
MISHAPS = [
    ('crash createBuffers', 'crashed in createBuffers (signal 11, Segmentation fault).', True),
    ('crash start', 'crashed in start (signal 11, Segmentation fault).', True),
    ('crash stop', 'crashed in stop (signal 11, Segmentation fault).', True),
    ('crash disposeBuffers', 'crashed in disposeBuffers (signal 11, Segmentation fault).', True),
    ('stream crash 20', 'crashed in the stream (signal 11, Segmentation fault).', True),
    ('crashThread start 300', 'crashed in the stream (signal 11, Segmentation fault).', True),
    ('hang createBuffers', 'did not answer in createBuffers within 2 s; it was stopped.', False),
    ('hang start', 'did not answer in start within 2 s; it was stopped.', False),
    ('hang stop', 'did not answer in stop within 2 s; it was stopped.', False),
    # The driver's thread hangs, and its stop waits for it.
    ('stream hang 20', 'did not answer in stop within 2 s; it was stopped.', False),
]


for misdeed, text, crash in MISHAPS:
    error = f'@T Error: Driver "Sample Device" {text}\n'
    CASES.append(Case(f'stream: {misdeed} [--isolate]', ['--isolate', '--timeout=2', '--stream=1'],
                      registry_text=ONE_SAMPLE, scripts={SAMPLE: script(misdeed)},
                      stdout=HEAD1 + SAMPLE_DETAILS + SEP, stderr=error,
                      status=DRIVER_FAILED_STATUS,
                      env=CRASH_ENV, not_isolated='run with --isolate'))
    if crash:
        CASES.append(Case(f'stream: {misdeed}', ['--stream=1'], registry_text=ONE_SAMPLE,
                          scripts={SAMPLE: script(misdeed)}, stdout=HEAD1 + SAMPLE_DETAILS,
                          stderr=error, status=SIGSEGV_STATUS, env=CRASH_ENV,
                          not_isolated='run with --isolate in the case before'))

JSON_CHECKS = {
    'stream: a second of a driver that behaves': [stream_object(figures_of_a_good_second)],
    'stream: getClockSources fails': [stream_object(failed_at(
        'getClockSources', -1000, ['getClockSources']))],
    'stream: createBuffers fails': [stream_object(failed_at(
        'createBuffers', -999, ['getClockSources', 'createBuffers']))],
    'stream: getLatencies fails': [stream_object(failed_at(
        'getLatencies', -1000, ['getClockSources', 'createBuffers', 'getLatencies',
                                'disposeBuffers']))],
    'stream: start fails': [stream_object(failed_at(
        'start', -995, ['getClockSources', 'createBuffers', 'getLatencies', 'start',
                        'disposeBuffers']))],
    'stream: stop fails': [stream_object(failed_at(
        'stop', -999, ['getClockSources', 'createBuffers', 'getLatencies', 'start', 'stop',
                       'disposeBuffers']))],
    'stream: no callback at all': [stream_object(
        lambda s: None if s['failed'] and s['failedStep'] is None and
        s['callbacks']['count'] == 0 else 'a stream without callbacks must fail')],
}


def cases(wrapped=False, wine=False):
    """The table; under a wrapper (valgrind) or Wine with the wider
    tolerances."""
    TOLERANCE.clear()
    TOLERANCE.update(WRAPPED if wrapped else WINE if wine else STRICT)
    return CASES
