#!/usr/bin/env python3
"""Property: whatever a driver answers, the level 3 report is exactly what
those answers imply. Each run draws one to three drivers from a seeded
generator (results, counts huge and negative, records, names and messages
without NUL), writes their test driver scripts, runs the real binary and
compares its standard output and error with a small model of the report
written here from the report's format alone.

    python3 property_drivers.py --asioprobe BIN --testdriver LIB
                                [--runs 200] [--seed S] [--wrapper CMD]

A failing run prints its seed; --seed S --runs 1 repeats it. Names and
messages carry no line breaks: the model reads the log by its lines, and
a message's line break at its end is dropped, not shown."""

import argparse
import concurrent.futures
import os
import random
import re
import struct
import sys

import harness
import json_model
from cases_detail import drivers_registry, listed
from cases_listing import SEP

ASE_OK = 0
ASE_SUCCESS = 0x3F4847A0
ASE_NOT_PRESENT = -1000
INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1
# The tool's errorMessage buffer: 256 bytes and the 4096 of slack behind
# them that a driver may overrun into.
MESSAGE_ROOM = 256 + 4096
# Channels asked per direction before the generator makes one fail.
CHANNEL_LIMIT = 24

PROBED_RATES = (8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000)
SAMPLE_TYPES = {
    0: 'ASIOSTInt16MSB', 1: 'ASIOSTInt24MSB', 2: 'ASIOSTInt32MSB', 3: 'ASIOSTFloat32MSB',
    4: 'ASIOSTFloat64MSB', 8: 'ASIOSTInt32MSB16', 9: 'ASIOSTInt32MSB18',
    10: 'ASIOSTInt32MSB20', 11: 'ASIOSTInt32MSB24', 16: 'ASIOSTInt16LSB',
    17: 'ASIOSTInt24LSB', 18: 'ASIOSTInt32LSB', 19: 'ASIOSTFloat32LSB',
    20: 'ASIOSTFloat64LSB', 24: 'ASIOSTInt32LSB16', 25: 'ASIOSTInt32LSB18',
    26: 'ASIOSTInt32LSB20', 27: 'ASIOSTInt32LSB24', 32: 'ASIOSTDSDInt8LSB1',
    33: 'ASIOSTDSDInt8MSB1', 40: 'ASIOSTDSDInt8NER8',
}
# (capability line, selector or format) in the order the report prints them.
CAPABILITIES = (
    ('CanInputMonitor', 9), ('CanTimeInfo', 10), ('CanTimeCode', 11),
    ('CanTransport', 12), ('CanInputGain', 13), ('CanInputMeter', 14),
    ('SupportPCMFormat', 'pcm'), ('CanOutputGain', 15), ('SupportDSDFormat', 'dsd'),
    ('CanOutputMeter', 16),
)

LINE_FORMS = [re.compile(form) for form in (
    r'Found [1-3] ASIO driver\(s\)\.', '=' * 70, r'Name: Driver [1-3]',
    r'CLSID: \{[0-9A-F-]{36}\}', r'Path: /.*', r'Version: -?\d+',
    r'Input channels: -?\d+', r'Output channels -?\d+',
    r'Buffer sizes: min -?\d+, max -?\d+, preferred -?\d+, granularity -?\d+',
    r'Current sample rate: -?\d+\.\d\dHz', r'Supported rates: (\d+Hz(, \d+Hz)*)?',
    r'ASIOOutputReady: (not )?supported', r'Latencies: input -?\d+, output -?\d+',
    r'(%s): (Yes|No)' % '|'.join(name for name, _ in CAPABILITIES),
    r'(Input|Output) channel \d+ (not )?active', '\tName: [^\n]*',
    r'\tSample type: -?\d+ \((%s|\?\?\?)\)' % '|'.join(SAMPLE_TYPES.values()),
    r'\tChannel group: -?\d+',
)]


def failed(result):
    return result not in (ASE_OK, ASE_SUCCESS)


# --- the generator: answers, and the script that makes a driver give them

def int32(rng):
    return rng.choice((
        0, 1, -1, INT_MAX, INT_MIN, ASE_SUCCESS, ASE_SUCCESS + 1, ASE_NOT_PRESENT,
        rng.randint(-100, 100), rng.randint(INT_MIN, INT_MAX), rng.randint(INT_MIN, INT_MAX)))


def result(rng, failing=0.08):
    if rng.random() < failing:
        return rng.choice((1, -1, ASE_NOT_PRESENT, ASE_SUCCESS + 1, INT_MAX, INT_MIN,
                           rng.randint(INT_MIN, INT_MAX)))
    return rng.choice((ASE_OK, ASE_SUCCESS))


def count(rng):
    kind = rng.random()
    if kind < 0.75:
        return rng.randint(0, 5)
    if kind < 0.87:
        return rng.choice((-1, INT_MIN, rng.randint(INT_MIN, -1)))
    return rng.choice((INT_MAX, rng.randint(CHANNEL_LIMIT + 1, INT_MAX)))


def rate(rng):
    return rng.choice((
        48000.0, 44100.0, 0.0, -0.0, 44100.5, 1e300, -1e15,
        round(rng.uniform(-1e6, 1e6), rng.randint(0, 6)),
        struct.unpack('<d', struct.pack('<q', rng.randint(0x3CB0000000000000, 0x7FE0000000000000)))[0]))


def text_bytes(rng, utf8, longest):
    """Bytes without NUL or line breaks. In a UTF-8 run, valid multi-byte
    characters; in one text of five, bytes the locale rejects (there glibc
    and Python agree)."""
    dirty = rng.random() < 0.2
    pieces, length = [], rng.randint(0, longest)
    while sum(map(len, pieces)) < length:
        kind = rng.random()
        if kind < 0.75:
            pieces.append(bytes([rng.choice([b for b in range(1, 128) if b not in (10, 13)])]))
        elif kind < 0.85:
            pieces.append(rng.choice((b'%n', b'%%', b'%s', b'%')))
        elif utf8 and kind < 0.99:
            pieces.append(rng.choice(('é', 'Ü', '€', 'ß', '中', '😀')).encode('utf-8'))
        elif dirty:
            pieces.append(bytes([rng.choice((0x80, 0xBF, 0xC3, 0xE9, 0xFF))]))
    return b''.join(pieces)


class Text:
    def __init__(self, data, terminated):
        self.data, self.terminated = data, terminated

    def written(self, limit=None):
        """The bytes a call writes into a buffer of `limit` bytes."""
        data = self.data + (b'\0' if self.terminated else b'')
        return data if limit is None else data[:limit]

    def script(self):
        quoted = '"' + ''.join(f'\\x{b:02x}' for b in self.data) + '"'
        return quoted if self.terminated else 'raw ' + quoted


def random_text(rng, utf8, longest):
    return Text(text_bytes(rng, utf8, longest), rng.random() < 0.6)


def channel_fields(rng, utf8):
    fields = {}
    if rng.random() < 0.5:
        fields['active'] = rng.choice((0, 1, 1, 2, -1, int32(rng)))
    if rng.random() < 0.4:
        fields['group'] = int32(rng)
    if rng.random() < 0.5:
        fields['type'] = rng.choice(list(SAMPLE_TYPES) + [5, 41, -1, int32(rng)])
    if rng.random() < 0.6:
        fields['name'] = random_text(rng, utf8, 40)
    return fields


class Driver:
    """One driver's answers, drawn at once."""

    def __init__(self, rng, name, clsid, utf8):
        self.name, self.clsid = name, clsid
        self.init = 0 if rng.random() < 0.08 else int32(rng) or 1
        if rng.random() < 0.1:
            self.message = Text(text_bytes(rng, utf8, 8) * 1000, False)
            self.message.data = self.message.data[:MESSAGE_ROOM - rng.randint(0, 300)]
        else:
            self.message = random_text(rng, utf8, 300)
        self.version = int32(rng)
        self.channels = (count(rng), count(rng), result(rng))
        self.buffer = tuple(int32(rng) for _ in range(4)) + (result(rng),)
        self.rate = (rate(rng), result(rng))
        self.output_ready = result(rng, 0.3)
        self.latencies = (int32(rng), int32(rng), result(rng))
        self.future_default = result(rng, 0.3)
        self.future = {s: result(rng, 0.5) for s in range(9, 17) if rng.random() < 0.5}
        self.format_default = result(rng, 0.3)
        self.formats = {f: result(rng, 0.5) for f in (0, 1) if rng.random() < 0.6}
        self.rate_default = rng.choice((ASE_OK, ASE_SUCCESS, ASE_NOT_PRESENT, 1))
        self.rates = {r: rng.choice((ASE_OK, ASE_SUCCESS, ASE_NOT_PRESENT, -1, 1))
                      for r in PROBED_RATES if rng.random() < 0.4}
        # Per direction: the default record and the channels' own lines.
        self.defaults, self.overrides = {}, {}
        for direction, n in (('in', self.channels[0]), ('out', self.channels[1])):
            default = {'active': 1, 'group': 0, 'type': 18,
                       'name': Text(b'In %n' if direction == 'in' else b'Out %n', True),
                       'result': ASE_OK}
            default.update(channel_fields(rng, utf8))
            default['result'] = result(rng, 0.03)
            self.defaults[direction] = default
            asked = min(max(n, 0), CHANNEL_LIMIT)
            lines = {i: channel_fields(rng, utf8) for i in range(asked) if rng.random() < 0.5}
            for i in range(asked):
                if rng.random() < 0.03:
                    lines.setdefault(i, {})['result'] = result(rng, 1.0)
            if n > CHANNEL_LIMIT:
                lines.setdefault(rng.randrange(CHANNEL_LIMIT), {})['result'] = result(rng, 1.0)
            self.overrides[direction] = lines

    def script(self):
        lines = [f'init {self.init}', f'errorMessage {self.message.script()}',
                 f'version {self.version}', 'channels %d %d %d' % self.channels,
                 'bufferSize %d %d %d %d %d' % self.buffer,
                 f'sampleRate {self.rate[0]!r} {self.rate[1]}',
                 f'outputReady {self.output_ready}', 'latencies %d %d %d' % self.latencies,
                 f'future default {self.future_default}',
                 f'ioFormat default {self.format_default}',
                 f'canSampleRate default {self.rate_default}']
        lines += [f'future {s} {r}' for s, r in self.future.items()]
        lines += [f'ioFormat {f} {r}' for f, r in self.formats.items()]
        lines += [f'canSampleRate {r} {answer}' for r, answer in self.rates.items()]
        for direction in ('in', 'out'):
            lines.append(f'channel {direction} default ' + fields_script(self.defaults[direction]))
            for i, fields in self.overrides[direction].items():
                if fields:
                    lines.append(f'channel {direction} {i} ' + fields_script(fields))
        return '\n'.join(lines) + '\n'


def fields_script(fields):
    return ' '.join(f'{key} {value.script() if key == "name" else value}'
                    for key, value in fields.items())


# --- the model: what the report says about one driver

def decoded(data, utf8):
    """A driver's bytes up to the first NUL, as the locale reads them; a
    text the locale rejects is empty."""
    data = data.split(b'\0', 1)[0]
    try:
        return data.decode('utf-8' if utf8 else 'ascii')
    except UnicodeDecodeError:
        return ''


def channel_name(pattern, index):
    """The test driver's placeholders: %n is the index + 1, %% is %."""
    out, i = b'', 0
    while i < len(pattern):
        pair = pattern[i:i + 2]
        if pair == b'%n':
            out, i = out + str(index + 1).encode(), i + 2
        elif pair == b'%%':
            out, i = out + b'%', i + 2
        else:
            out, i = out + pattern[i:i + 1], i + 1
    return out


def model(driver, utf8):
    """(the lines between the driver's path line and its separator, the
    log's error lines)."""
    if driver.init == 0:
        room = bytearray(MESSAGE_ROOM)
        written = driver.message.written()
        room[:len(written)] = written
        return '', [f'Fail to initialize {driver.name}.', json_model.visible(decoded(bytes(room[:256]), utf8))]
    inputs, outputs, answer = driver.channels
    if failed(answer):
        return '', ['Unable to get channels count.']
    if failed(driver.buffer[4]):
        return '', ['Unable to get buffer sizes.']
    if failed(driver.rate[1]):
        return '', ['Unable to get current sample rate.']
    if failed(driver.latencies[2]):
        return '', ['Unable to get latencies']

    channels = []
    for direction, label, n in (('in', 'Input', inputs), ('out', 'Output', outputs)):
        record = bytearray(32)   # one record per direction, never cleared
        for i in range(max(n, 0)):
            fields = dict(driver.defaults[direction])
            fields.update(driver.overrides[direction].get(i, {}))
            if failed(fields['result']):
                return '', [f'Fail to get {label.lower()} channel info. Channel number {i}.']
            name = Text(channel_name(fields['name'].data, i), fields['name'].terminated)
            written = name.written(32)
            record[:len(written)] = written
            channels.append(
                f'{label} channel {i} {"active" if fields["active"] == 1 else "not active"}\n'
                f'\tName: {json_model.visible(decoded(bytes(record), utf8))}\n'
                f'\tSample type: {fields["type"]} ({SAMPLE_TYPES.get(fields["type"], "???")})\n'
                f'\tChannel group: {fields["group"]}\n')

    def capable(probe):
        if probe in ('pcm', 'dsd'):
            return not failed(driver.formats.get(0 if probe == 'pcm' else 1, driver.format_default))
        return not failed(driver.future.get(probe, driver.future_default))

    rates = [r for r in PROBED_RATES if driver.rates.get(r, driver.rate_default) == ASE_OK]
    block = (
        f'Version: {driver.version}\n'
        f'Input channels: {inputs}\nOutput channels {outputs}\n'
        'Buffer sizes: min %d, max %d, preferred %d, granularity %d\n' % driver.buffer[:4] +
        'Current sample rate: %.2fHz\n' % driver.rate[0] +
        'Supported rates: ' + ', '.join(f'{r}Hz' for r in rates) + '\n'
        f'ASIOOutputReady: {"not supported" if failed(driver.output_ready) else "supported"}\n'
        'Latencies: input %d, output %d\n' % driver.latencies[:2] +
        ''.join(f'{name}: {"Yes" if capable(probe) else "No"}\n' for name, probe in CAPABILITIES) +
        ''.join(channels))
    return block, []


# --- one run

def well_formed(run):
    bad = [line for line in run.stdout.split('\n')[:-1]
           if not any(form.fullmatch(line) for form in LINE_FORMS)]
    if bad or not run.stdout.endswith('\n'):
        return f'lines of no known form: {bad!r}'
    return None


def released_once(clsid):
    def check(run):
        trace = run.trace(clsid)
        to_zero = [line for line in trace if line.startswith('Release -> 0 ')]
        late = [line for line in trace if 'after destroy' in line]
        if len(to_zero) != 1 or late or trace.count('destroy') != 1:
            return f'{clsid}: not released exactly once:\n' + '\n'.join(trace)
        return None
    return check


def make_case(seed):
    rng = random.Random(seed)
    utf8 = rng.random() < 0.4
    drivers = []
    for k in range(rng.randint(1, 3)):
        clsid = '{%08X-%04X-%04X-%04X-%012X}' % (
            rng.getrandbits(32), rng.getrandbits(16), rng.getrandbits(16),
            rng.getrandbits(16), rng.getrandbits(48))
        drivers.append(Driver(rng, f'Driver {k + 1}', clsid, utf8))
    stdout = f'Found {len(drivers)} ASIO driver(s).\n' + SEP
    stderr = ''
    for driver in drivers:
        block, errors = model(driver, utf8)
        stdout += listed(driver.name, driver.clsid) + block + SEP
        stderr += ''.join(f'@T Error: {line}\n' for line in errors)
    return harness.Case(
        f'seed {seed}', ['-l', '3'],
        registry_text=drivers_registry(*[(d.name, d.clsid) for d in drivers]),
        stdout=stdout, stderr=stderr,
        env={'LC_ALL': 'C.UTF-8' if utf8 else 'C'},
        scripts={d.clsid: d.script() for d in drivers},
        checks=[well_formed] + [released_once(d.clsid) for d in drivers])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--asioprobe', required=True)
    parser.add_argument('--testdriver', required=True)
    parser.add_argument('--runs', type=int, default=200)
    parser.add_argument('--seed', type=int, default=20240601,
                        help='the first run\'s seed; run k has seed + k')
    parser.add_argument('--wrapper', help='a command to run the binary with')
    parser.add_argument('--timeout', type=float, default=60)
    options = parser.parse_args()
    target = harness.LinuxTarget(options.asioprobe, options.testdriver,
                                 options.wrapper, options.timeout)
    seeds = range(options.seed, options.seed + options.runs)
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        cases = [make_case(seed) for seed in seeds]
        # The same drivers again with --json: its document against the model's report.
        cases += [json_model.variant(case) for case in cases]
        for case, problems in zip(cases, pool.map(lambda c: harness.run_case(c, target), cases)):
            if problems:
                failures += 1
                print(f'FAIL {case.name} (repeat with --seed {case.name.split()[1]} --runs 1)')
                for clsid, script in case.scripts.items():
                    print(f'  script of {clsid}:\n    ' + script.rstrip('\n').replace('\n', '\n    '))
                for problem in problems:
                    print('  ' + problem.replace('\n', '\n  '))
    print(f'{len(cases) - failures} of {len(cases)} runs as the model says '
          f'({options.runs} seeds, each also with --json)')
    return 1 if failures or not options.runs else 0


if __name__ == '__main__':
    sys.exit(main())
