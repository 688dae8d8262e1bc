"""The detail report: drivers created through COM and questioned, played by
the scripted test driver."""

from harness import Case
from cases_listing import SEP

SAMPLE = '{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}'
SECOND = '{5B6C7D8E-9F0A-4B1C-8D2E-3F4A5B6C7D8E}'
THIRD = '{9E8D7C6B-5A49-4837-A625-1403F2E1D0C9}'


def drivers_registry(*drivers):
    """An export with one key per (name, CLSID), each served by the test
    driver."""
    lines = ['Windows Registry Editor Version 5.00', '']
    for name, clsid in drivers:
        lines += [f'[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\{name}]', f'"CLSID"="{clsid}"', '']
    for _, clsid in drivers:
        lines += [f'[HKEY_CLASSES_ROOT\\CLSID\\{clsid.upper()}\\InprocServer32]',
                  '@="@DRIVER@"', '"ThreadingModel"="Apartment"', '']
    return '\n'.join(lines)


def listed(name, clsid):
    return f'Name: {name}\nCLSID: {clsid}\nPath: @DRIVER@\n'


with open(__file__.replace('cases_detail.py', '../../examples/sample-device.script'),
          encoding='utf-8') as f:
    SAMPLE_SCRIPT = f.read()

CAPABILITIES_259 = (
    'CanInputMonitor: Yes\n'
    'CanTimeInfo: Yes\n'
    'CanTimeCode: No\n'
    'CanTransport: No\n'
    'CanInputGain: No\n'
    'CanInputMeter: No\n'
    'SupportPCMFormat: Yes\n'
    'CanOutputGain: No\n'
    'SupportDSDFormat: No\n'
    'CanOutputMeter: No\n'
)

SAMPLE_DETAILS = (
    'Version: 2\n'
    'Input channels: 2\n'
    'Output channels 2\n'
    'Buffer sizes: min 64, max 2048, preferred 256, granularity -1\n'
    'Current sample rate: 48000.00Hz\n'
    'Supported rates: 44100Hz, 48000Hz, 96000Hz\n'
    'ASIOOutputReady: supported\n'
    'Latencies: input 288, output 320\n' + CAPABILITIES_259
)

SAMPLE_CHANNELS = ''.join(
    f'{direction} channel {i} {state}\n'
    f'\tName: {name}\n'
    '\tSample type: 18 (ASIOSTInt32LSB)\n'
    '\tChannel group: 0\n'
    for direction, i, state, name in (
        ('Input', 0, 'active', 'In 1'), ('Input', 1, 'not active', 'In 2'),
        ('Output', 0, 'active', 'Out 1'), ('Output', 1, 'active', 'Out 2')))

ONE_SAMPLE = drivers_registry(('Sample Device', SAMPLE))
HEAD1 = 'Found 1 ASIO driver(s).\n' + SEP + listed('Sample Device', SAMPLE)


def script(*lines):
    """A driver that answers as the sample device, but for these lines."""
    return SAMPLE_SCRIPT + '\n' + '\n'.join(lines) + '\n'


def detail_case(name, lines, details, stderr='', level='2', **extra):
    """One sample device whose script ends with `lines`; `details` is what
    stands between its path line and its separator."""
    return Case(name, ['-l', level], registry_text=ONE_SAMPLE,
                stdout=HEAD1 + details + SEP, stderr=stderr,
                scripts={SAMPLE: script(*lines)}, **extra)


def calls(run, clsid, operation):
    return [line for line in run.trace(clsid) if line.split(' ')[0] == operation]


def released_once_after_separator(clsid, name):
    """The instance got exactly one Release, to 0, after the report had
    printed and flushed the separator that ends the driver's block."""
    def check(run):
        trace = run.trace(clsid)
        releases = [line for line in trace if line.startswith('Release')]
        if len(releases) != 1 or not releases[0].startswith('Release -> 0 stdout='):
            return f'{clsid}: expected one Release to 0, trace:\n' + '\n'.join(trace)
        if 'destroy' not in trace:
            return f'{clsid}: never destroyed'
        size = int(releases[0].split('stdout=')[1])
        start = run.stdout.find(f'Name: {name}\n')
        end = run.stdout.find(SEP, start) + len(SEP)
        if start < 0 or size != len(run.stdout[:end].encode('utf-8')):
            return f'{clsid}: released at stdout byte {size}, its separator ends at {end}'
        return None
    return check


def no_call(clsid, operation):
    def check(run):
        found = calls(run, clsid, operation)
        return f'{clsid}: unexpected {found}' if found else None
    return check


def trace_has(clsid, *expected):
    def check(run):
        trace = run.trace(clsid)
        missing = [line for line in expected if line not in trace]
        return f'{clsid}: trace lacks {missing}:\n' + '\n'.join(trace) if missing else None
    return check


def trace_starts(clsid, *prefixes):
    """The first lines of the trace begin with these, in this order."""
    def check(run):
        trace = run.trace(clsid)
        if len(trace) >= len(prefixes) and all(
                line.startswith(prefix) for line, prefix in zip(trace, prefixes)):
            return None
        return f'{clsid}: trace does not begin with {prefixes}:\n' + '\n'.join(trace)
    return check


def not_loaded(clsid):
    """Creation failed, or the scan never got that far: no instance."""
    def check(run):
        return f'{clsid}: created' if 'create' in run.trace(clsid) else None
    return check


NO_CAPABILITIES = CAPABILITIES_259.replace('Yes', 'No')
ALL_CAPABILITIES = CAPABILITIES_259.replace('No', 'Yes')
RATES_ALL = ('Supported rates: 8000Hz, 11025Hz, 22050Hz, 32000Hz, 44100Hz, 48000Hz, '
             '88200Hz, 96000Hz, 176400Hz, 192000Hz\n')


def with_line(text, old, new):
    assert old in text
    return text.replace(old, new)


def with_library(registry, clsid, path):
    """The registry with the class's library at `path` instead."""
    return registry.replace(f'{clsid}\\InprocServer32]\n@="@DRIVER@"',
                            f'{clsid}\\InprocServer32]\n@="{path}"')


# Key names, a path, channel names and a driver message that hold a line
# feed, a carriage return, ESC (with "M", which moves the cursor up a line), DEL and
# the C1 control CSI, in a Wine registry, whose escapes can write them.
FORGING = f'''WINE REGISTRY Version 2

[Software\\\\ASIO\\\\A\\nName: FORGED\\r\\x1bM\\x7f\\x9bZ] 1700000000
"CLSID"="{SAMPLE}"

[Software\\\\ASIO\\\\B\\x1bM second] 1700000000
"CLSID"="{SECOND}"

[Software\\\\ASIO\\\\C gone] 1700000000
"CLSID"="{THIRD}"

[Software\\\\Classes\\\\CLSID\\\\{SAMPLE}\\\\InprocServer32] 1700000000
@="@DRIVER@"

[Software\\\\Classes\\\\CLSID\\\\{SECOND}\\\\InprocServer32] 1700000000
@="@DRIVER@"

[Software\\\\Classes\\\\CLSID\\\\{THIRD}\\\\InprocServer32] 1700000000
@="@DIR@/gone\\x1b\\n.so"
'''
FORGING_NAMES = ('channels 1 0', 'channel in 0 name "In\\nName: x\\r\\x1bM\\x7f"')
FORGING_MESSAGE = ('init 0', 'errorMessage "one\\ntwo\\r\\x1bM\\x7f\\n"')

DEVICE = '{C0000000-0000-0000-0000-000000000003}'
# Drivers whose libraries are no regular files, and one that is.
NOT_FILES = with_library(with_library(with_library(drivers_registry(
    ('a fifo', THIRD), ('b directory', SECOND), ('c device', DEVICE), ('d regular', SAMPLE)),
    THIRD, '@FIFO:pipe.dll@'), SECOND, '@DIR@'), DEVICE, '/dev/null')

CASES = [
    # Outside text is written visibly in the report and the log, tabs
    # apart; a driver's message loses the line break at its end.
    Case('control characters in names, paths and messages', ['-l', '3'],
         registry_text=FORGING, wine_prefix=True,
         stdout='Found 2 ASIO driver(s).\n' + SEP +
         listed('A\\x0aName: FORGED\\x0d\\x1bM\\x7f\\x9bZ', SAMPLE) +
         with_line(SAMPLE_DETAILS, 'Input channels: 2\nOutput channels 2',
                   'Input channels: 1\nOutput channels 0') +
         'Input channel 0 active\n\tName: In\\x0aName: x\\x0d\\x1bM\\x7f\n'
         '\tSample type: 18 (ASIOSTInt32LSB)\n\tChannel group: 0\n' + SEP +
         listed('B\\x1bM second', SECOND) + SEP,
         stderr='@T Error: Library @DIR@/gone\\x1b\\x0a.so doesnt exist.'
                ' Your registry are propably corrupted.\n'
                '@T Error: Fail to initialize B\\x1bM second.\n'
                '@T Error: one\\x0atwo\\x0d\\x1bM\\x7f\n',
         scripts={SAMPLE: script(*SAMPLE_SCRIPT.splitlines(), *FORGING_NAMES),
                  SECOND: script(*FORGING_MESSAGE)},
         env={'LC_ALL': 'C.UTF-8'}, platforms=('linux',)),

    # A registry editor's export holds no line break in a key name: ESC,
    # DEL and CSI there, the rest from the driver.
    Case('control characters in names and messages, Windows', ['-l', '3'],
         registry_text=drivers_registry(('A\x1bM\x7f\x9bZ first', SAMPLE), ('B second', SECOND)),
         stdout='Found 2 ASIO driver(s).\n' + SEP +
         listed('A\\x1bM\\x7f\\x9bZ first', SAMPLE) +
         with_line(SAMPLE_DETAILS, 'Input channels: 2\nOutput channels 2',
                   'Input channels: 1\nOutput channels 0') +
         'Input channel 0 active\n\tName: In\\x0aName: x\\x0d\\x1bM\\x7f\n'
         '\tSample type: 18 (ASIOSTInt32LSB)\n\tChannel group: 0\n' + SEP +
         listed('B second', SECOND) + SEP,
         stderr='@T Error: Fail to initialize B second.\n'
                '@T Error: one\\x0atwo\\x0d\\x1bM\\x7f\n',
         scripts={SAMPLE: script(*SAMPLE_SCRIPT.splitlines(), *FORGING_NAMES),
                  SECOND: script(*FORGING_MESSAGE)},
         env={'LC_ALL': 'C.UTF-8'}, platforms=('windows',)),

    # A library must be a regular file: a FIFO would block the load until
    # something wrote to it, a device would answer whatever read it. Each
    # is skipped as a missing file is, after a line that says what it is.
    Case('a library that is no regular file', ['-l', '2'], registry_text=NOT_FILES,
         stdout='Found 1 ASIO driver(s).\n' + SEP +
         listed('d regular', SAMPLE) +
         SAMPLE_DETAILS + SEP,
         stderr=''.join(f'@T Error: Library {path} is a {kind}, not a file.\n'
                        f'@T Error: Library {path} doesnt exist. Your registry are propably'
                        ' corrupted.\n'
                        for path, kind in (('@FIFO:pipe.dll@', 'FIFO'), ('@DIR@', 'directory'),
                                           ('/dev/null', 'device'))),
         scripts={SAMPLE: SAMPLE_SCRIPT},
         platforms=('linux',)),

    # The sample device at both detail levels, and what it was asked.
    Case('sample device level 3', ['-l', '3'], registry_text=ONE_SAMPLE,
         stdout=HEAD1 + SAMPLE_DETAILS + SAMPLE_CHANNELS + SEP,
         scripts={SAMPLE: SAMPLE_SCRIPT},
         checks=[released_once_after_separator(SAMPLE, 'Sample Device'),
                 trace_starts(SAMPLE, 'create', 'init 0x0 console=none '),
                 trace_has(SAMPLE, 'getChannelInfo in 0 -> 0 active=1 group=0 type=18 name="In 1"',
                           'getChannelInfo out 1 -> 0 active=1 group=0 type=18 name="Out 2"',
                           'future 0x23112004 fmt=0 -> 1061701536',
                           'future 0x23112004 fmt=1 -> -1000',
                           'canSampleRate 192000 -> -1000')]),
    Case('sample device level 2', ['-l', '2'], registry_text=ONE_SAMPLE,
         stdout=HEAD1 + SAMPLE_DETAILS + SEP, scripts={SAMPLE: SAMPLE_SCRIPT},
         checks=[released_once_after_separator(SAMPLE, 'Sample Device')]),
    Case('level 1 creates no driver', ['-l', '1'], registry_text=ONE_SAMPLE,
         stdout=HEAD1 + SEP, scripts={SAMPLE: SAMPLE_SCRIPT}, checks=[not_loaded(SAMPLE)]),
    Case('level 0 creates no driver', ['-l', '0'], registry_text=ONE_SAMPLE,
         stdout='Name: Sample Device\n', scripts={SAMPLE: SAMPLE_SCRIPT},
         checks=[not_loaded(SAMPLE)]),

    # Each step of questioning that can fail: its line, nothing printed, and
    # the driver still released once.
    detail_case('channels fail', ['channels 4 4 ASE_NotPresent'], '',
                '@T Error: Unable to get channels count.\n',
                checks=[released_once_after_separator(SAMPLE, 'Sample Device'),
                        no_call(SAMPLE, 'getBufferSize')]),
    detail_case('buffer sizes fail', ['bufferSize 1 2 3 4 -5'], '',
                '@T Error: Unable to get buffer sizes.\n',
                checks=[released_once_after_separator(SAMPLE, 'Sample Device'),
                        no_call(SAMPLE, 'getSampleRate')]),
    detail_case('sample rate fails', ['sampleRate 44100 1'], '',
                '@T Error: Unable to get current sample rate.\n',
                checks=[no_call(SAMPLE, 'outputReady')]),
    detail_case('latencies fail', ['latencies 1 2 ASE_NotPresent'], '',
                '@T Error: Unable to get latencies\n',
                checks=[no_call(SAMPLE, 'future'),
                        released_once_after_separator(SAMPLE, 'Sample Device')]),
    detail_case('input channel 3 of 8 fails', ['channels 8 2', 'channel in 3 result -1'], '',
                '@T Error: Fail to get input channel info. Channel number 3.\n', level='3',
                checks=[trace_has(SAMPLE, 'getChannelInfo in 2 -> 0 active=1 group=0 type=18 name="In 3"'),
                        no_call(SAMPLE, 'canSampleRate'),
                        lambda run: None if len(calls(run, SAMPLE, 'getChannelInfo')) == 4
                        else 'expected getChannelInfo for inputs 0 to 3 only',
                        released_once_after_separator(SAMPLE, 'Sample Device')]),
    detail_case('output channel 0 fails', ['channel out 0 result ASE_SUCCESS',
                                           'channel out 1 result 1'], '',
                '@T Error: Fail to get output channel info. Channel number 1.\n', level='3'),
    detail_case('absurd channel count fails at its first bad channel',
                ['channels 2147483647 2', 'channel in 5 result ASE_NotPresent'], '',
                '@T Error: Fail to get input channel info. Channel number 5.\n', level='3',
                checks=[released_once_after_separator(SAMPLE, 'Sample Device')]),

    # init: 0 fails with the driver's own message, anything else succeeds.
    detail_case('init fails', ['init 0', 'errorMessage "No device %s here %d"'], '',
                '@T Error: Fail to initialize Sample Device.\n'
                '@T Error: No device %s here %d\n',
                checks=[trace_has(SAMPLE, 'getErrorMessage wrote 21', 'destroy'),
                        lambda run: None if len(calls(run, SAMPLE, 'Release')) == 1
                        else 'expected one Release',
                        no_call(SAMPLE, 'getDriverVersion')]),
    detail_case('init fails with a message that fills the buffer',
                ['init 0', 'errorMessage fill 256 "0123456789abcdef"'], '',
                '@T Error: Fail to initialize Sample Device.\n'
                '@T Error: ' + '0123456789abcdef' * 16 + '\n'),
    detail_case('init fails with a message that overruns the buffer',
                ['init 0', 'errorMessage fill 1000 "ab"'], '',
                '@T Error: Fail to initialize Sample Device.\n'
                '@T Error: ' + 'ab' * 128 + '\n'),
    detail_case('init 2 is success', ['init 2'], SAMPLE_DETAILS),
    detail_case('init -1 is success', ['init -1'], SAMPLE_DETAILS),

    # Answers taken as they come.
    detail_case('version and output ready failures go on',
                ['version -1000', 'outputReady ASE_NotPresent'],
                with_line(with_line(SAMPLE_DETAILS, 'Version: 2', 'Version: -1000'),
                          'ASIOOutputReady: supported', 'ASIOOutputReady: not supported')),
    detail_case('rates answered ASE_SUCCESS are not supported',
                ['canSampleRate default ASE_SUCCESS', 'canSampleRate 44100 ASE_SUCCESS',
                 'canSampleRate 48000 ASE_SUCCESS', 'canSampleRate 96000 ASE_SUCCESS'],
                with_line(SAMPLE_DETAILS, 'Supported rates: 44100Hz, 48000Hz, 96000Hz\n',
                          'Supported rates: \n')),
    detail_case('rates answered ASE_OK are all listed', ['canSampleRate default ASE_OK'],
                with_line(SAMPLE_DETAILS, 'Supported rates: 44100Hz, 48000Hz, 96000Hz\n',
                          RATES_ALL)),
    detail_case('one rate', ['canSampleRate 48000 -1', 'canSampleRate 96000 -1'],
                with_line(SAMPLE_DETAILS, '44100Hz, 48000Hz, 96000Hz', '44100Hz')),
    detail_case('odd numbers', ['sampleRate 44100.5', 'bufferSize -1 0 -2147483648 2147483647',
                                'latencies -1 0'],
                with_line(with_line(with_line(
                    SAMPLE_DETAILS, 'Current sample rate: 48000.00Hz', 'Current sample rate: 44100.50Hz'),
                    'min 64, max 2048, preferred 256, granularity -1',
                    'min -1, max 0, preferred -2147483648, granularity 2147483647'),
                    'Latencies: input 288, output 320', 'Latencies: input -1, output 0')),
    detail_case('rate 0', ['sampleRate 0'],
                with_line(SAMPLE_DETAILS, '48000.00Hz', '0.00Hz')),
    detail_case('capability word 0', ['future 9 -1000', 'future 10 -1000', 'ioFormat 0 -1000'],
                with_line(SAMPLE_DETAILS, CAPABILITIES_259, NO_CAPABILITIES)),
    detail_case('capability word 512', ['future 9 -1000', 'future 10 -1000', 'ioFormat 0 -1000',
                                        'ioFormat 1 ASE_OK'],
                with_line(SAMPLE_DETAILS, CAPABILITIES_259,
                          NO_CAPABILITIES.replace('SupportDSDFormat: No', 'SupportDSDFormat: Yes'))),
    detail_case('capability word 1023', ['future default ASE_SUCCESS', 'ioFormat default ASE_SUCCESS'],
                with_line(SAMPLE_DETAILS, CAPABILITIES_259, ALL_CAPABILITIES)),

    # Channels: names, types and flags as the driver wrote them.
    detail_case('channel records', [
        'channels 1 3',
        'channel in 0 active 2 group 7 type 41 name "%s %d"',
        'channel out 0 type 5 name raw "0123456789abcdef0123456789ABCDEF"',
        'channel out 1 type -1 active -1 group -3',
        'channel out 2 type 40 name ""'],
        with_line(SAMPLE_DETAILS, 'Input channels: 2\nOutput channels 2',
                  'Input channels: 1\nOutput channels 3') +
        'Input channel 0 not active\n\tName: %s %d\n\tSample type: 41 (???)\n\tChannel group: 7\n'
        'Output channel 0 active\n\tName: 0123456789abcdef0123456789ABCDEF\n'
        '\tSample type: 5 (???)\n\tChannel group: 0\n'
        'Output channel 1 not active\n\tName: Out 2\n\tSample type: -1 (???)\n\tChannel group: -3\n'
        'Output channel 2 active\n\tName: \n\tSample type: 40 (ASIOSTDSDInt8NER8)\n\tChannel group: 0\n',
        level='3'),
    detail_case('no inputs', ['channels 0 1'],
                with_line(SAMPLE_DETAILS, 'Input channels: 2\nOutput channels 2',
                          'Input channels: 0\nOutput channels 1') +
                'Output channel 0 active\n\tName: Out 1\n\tSample type: 18 (ASIOSTInt32LSB)\n'
                '\tChannel group: 0\n', level='3',
                checks=[lambda run: None if not [c for c in calls(run, SAMPLE, 'getChannelInfo')
                                                 if ' in ' in c] else 'asked for an input']),
    detail_case('negative counts', ['channels -1 -5'],
                with_line(SAMPLE_DETAILS, 'Input channels: 2\nOutput channels 2',
                          'Input channels: -1\nOutput channels -5'), level='3',
                checks=[no_call(SAMPLE, 'getChannelInfo')]),
    detail_case('channels at level 2 are not printed', ['channels 3 3'],
                with_line(SAMPLE_DETAILS, 'Input channels: 2\nOutput channels 2',
                          'Input channels: 3\nOutput channels 3'),
                checks=[lambda run: None if len(calls(run, SAMPLE, 'getChannelInfo')) == 6
                        else 'level 2 still collects every channel']),

    # Several drivers: a failure costs only its own block.
    Case('first driver fails, second reports', ['-l', '2'],
         registry_text=drivers_registry(('A %s driver', SECOND), ('B driver', SAMPLE),
                                        ('C unscripted', THIRD)),
         stdout='Found 3 ASIO driver(s).\n' + SEP +
         listed('A %s driver', SECOND) + SEP +
         listed('B driver', SAMPLE) + SAMPLE_DETAILS + SEP +
         listed('C unscripted', THIRD) + SEP,
         stderr='@T Error: Fail to initialize A %s driver.\n'
                '@T Error: \n'
                f'@T Error: Fail to create driver {THIRD} instance. Error code 0x80040111.\n',
         scripts={SECOND: script('init 0'), SAMPLE: SAMPLE_SCRIPT},
         checks=[released_once_after_separator(SAMPLE, 'B driver'),
                 not_loaded(THIRD)]),
    # The class key exists, but COM refuses the text: the null class id is
    # not registered.
    Case('class text that is no guid', ['-l', '2'],
         registry_text=drivers_registry(('Odd', 'not-a-guid'), ('Sample Device', SAMPLE)),
         stdout='Found 2 ASIO driver(s).\n' + SEP + listed('Odd', 'not-a-guid') + SEP +
         listed('Sample Device', SAMPLE) + SAMPLE_DETAILS + SEP,
         stderr='@T Error: Fail to create driver not-a-guid instance. Error code 0x80040154.\n',
         scripts={SAMPLE: SAMPLE_SCRIPT}),
    Case('lower case class id', ['-l', '2'],
         registry_text=drivers_registry(('Sample Device', SAMPLE.lower())),
         stdout='Found 1 ASIO driver(s).\n' + SEP + listed('Sample Device', SAMPLE.lower()) +
         SAMPLE_DETAILS + SEP,
         scripts={SAMPLE: SAMPLE_SCRIPT}),

    # Text beyond ASCII follows the locale.
    # Windows reads driver text in its ANSI code page, never UTF-8 (see
    # cases_windows).
    Case('names beyond ascii in utf-8', ['-l', '3'],
         registry_text=drivers_registry(('Café Ü', SAMPLE)),
         env={'LC_ALL': 'C.UTF-8'}, platforms=('linux',),
         stdout='Found 1 ASIO driver(s).\n' + SEP + listed('Café Ü', SAMPLE) +
         with_line(SAMPLE_DETAILS + SAMPLE_CHANNELS, 'Name: In 1', 'Name: Entrée 1') + SEP,
         scripts={SAMPLE: script('channel in 0 name "Entr\\xc3\\xa9e %n"')}),
]
