"""What only the --json document says: the codes of failed steps, the order
of skipped drivers among the listed ones, numbers the text report rounds,
the registry source, and texts that the text report cannot show (names
beyond the locale, line breaks, quotes, code units that are no character).
The rest of every document is checked against its case's text report
(json_model)."""

import json
import ntpath
import os
import time

from harness import Case
from cases_detail import SAMPLE, drivers_registry, script
from cases_support import TESTDRIVER_RESOURCE, VERSION


def asio_error(step, code, name=None, **more):
    """A failed call's error: the ASIOError and its name (null when it has none)."""
    return dict(step=step, asioError=code, asioErrorName=name, **more)


def document(run):
    return json.loads(run.stdout)


def first_error(expected):
    """The first listed driver's error object is exactly `expected`."""
    def check(run):
        found = document(run)['drivers'][0].get('error')
        return None if found == expected else f'error {found!r}, expected {expected!r}'
    return check


def driver_error(index, expected):
    """The error object of the document's driver `index` is exactly `expected`."""
    def check(run):
        found = document(run)['drivers'][index].get('error')
        return None if found == expected else f'error {found!r}, expected {expected!r}'
    return check


def names(expected):
    def check(run):
        found = [driver['name'] for driver in document(run)['drivers']]
        return None if found == expected else f'drivers {found!r}, expected {expected!r}'
    return check


def names_and_clsids(expected):
    """Every entry's name and CLSID, side by side, skipped or not."""
    def check(run):
        found = [(driver['name'], driver['clsid']) for driver in document(run)['drivers']]
        return None if found == expected else f'drivers {found!r}, expected {expected!r}'
    return check


def head(platform, source, path=None, bits=64):
    """The document's head: the tool, the system and the build's bitness,
    and the registry read (`path` relative to the case directory)."""
    def check(run):
        doc = document(run)
        expected = {'source': source}
        if path is not None:
            expected['path'] = os.path.join(run.dir, path)
        problems = []
        if doc['tool'] != {'name': 'asioprobe', 'version': VERSION}:
            problems.append(f'tool {doc["tool"]!r}')
        if (doc['platform'], doc['bits']) != (platform, bits):
            problems.append(f'platform {doc["platform"]!r}, {doc["bits"]} bits')
        if platform == 'linux' and doc['registry'] != expected:
            problems.append(f'registry {doc["registry"]!r}, expected {expected!r}')
        if platform == 'windows' and doc['registry'] != {'source': 'system'}:
            problems.append(f'registry {doc["registry"]!r}')
        return '; '.join(problems) or None
    return check


def test_driver_file(run):
    """The first driver's file is the test driver's as the host has it, and
    on Windows with the texts of its version resource."""
    doc = document(run)
    path = doc['drivers'][0]['path']
    host = path if doc['platform'] == 'linux' else os.path.join(run.dir, ntpath.basename(path))
    status = os.stat(host)
    expected = {'size': status.st_size,
                'modified': time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(status.st_mtime))}
    if doc['platform'] == 'windows':
        expected.update(TESTDRIVER_RESOURCE)
    found = doc['drivers'][0]['file']
    return None if found == expected else f'file {found!r}, expected {expected!r}'


def sample_rate(expected):
    def check(run):
        found = document(run)['drivers'][0]['details']['sampleRate']
        return None if found == expected else f'sampleRate {found!r}, expected {expected!r}'
    return check


def utf8_bytes(*texts):
    """The standard output holds these texts as UTF-8 bytes, whatever the
    locale or code page."""
    def check(run):
        with open(os.path.join(run.dir, 'stdout'), 'rb') as f:
            raw = f.read()
        missing = [text for text in texts if text.encode('utf-8') not in raw]
        return f'not in the output as UTF-8: {missing!r}' if missing else None
    return check


# A key without a CLSID value has none; an empty one is empty.
SKIP_PATH_KEYS = [('a ok first', '{A0000000-0000-0000-0000-000000000001}'),
                  ('b no clsid value', None),
                  ('c class not registered', '{C0000000-0000-0000-0000-000000000003}'),
                  ('d no server key', '{D0000000-0000-0000-0000-000000000004}'),
                  ('e no default value', '{E0000000-0000-0000-0000-000000000005}'),
                  ('f directory', '{F0000000-0000-0000-0000-000000000006}'),
                  ('g missing file', '{A0000000-0000-0000-0000-000000000007}'),
                  ('h relative path', '{A0000000-0000-0000-0000-000000000008}'),
                  ('i ok lower case clsid', '{a0000000-0000-0000-0000-00000000000b}'),
                  ('j empty clsid', '')]

# Checks added to the --json run of a case, by the case's name.
EXTRA_CHECKS = {
    'default level lists': [head('linux', 'file', 'registry.reg')],
    'no registry at all': [head('linux', 'none')],
    'wine prefix': [head('linux', 'winePrefix', 'prefix')],
    'sample device level 3': [head('linux', 'file', 'registry.reg')],
    'scan skips what does not resolve': [names_and_clsids(SKIP_PATH_KEYS)],
    'name beyond ascii in the C locale': [names(['Café Ü']), utf8_bytes('Café Ü')],
    'channels fail': [first_error(asio_error('getChannels', -1000, 'ASE_NotPresent'))],
    'buffer sizes fail': [first_error(asio_error('getBufferSize', -5))],
    'sample rate fails': [first_error(asio_error('getSampleRate', 1))],
    'latencies fail': [first_error(asio_error('getLatencies', -1000, 'ASE_NotPresent'))],
    'input channel 3 of 8 fails': [first_error(asio_error('getChannelInfo', -1, channel=3,
                                                          direction='input'))],
    'output channel 0 fails': [first_error(asio_error('getChannelInfo', 1, channel=1,
                                                      direction='output'))],
    'init fails': [first_error({'step': 'init', 'message': 'No device %s here %d'})],
    'init fails with 256 bytes that end inside a character': [first_error(
        {'step': 'init', 'message': '', 'messageBytes': (b'a' * 255 + b'\xc3').hex()})],
    'class text that is no guid': [first_error({'step': 'create', 'hresult': '0x80040154'})],
    'odd numbers': [sample_rate(44100.5)],
    'file of a driver': [test_driver_file],
    # --isolate: the answers the driver's process sent are kept, with what
    # became of that process.
    'isolated: hang in Release': [driver_error(1, {'step': 'timeout', 'timeoutSeconds': 2,
                                                   'call': 'Release'})],
    'isolated: exit(0) in init': [driver_error(1, {'step': 'exit', 'exitStatus': 0,
                                                   'call': 'init'})],
}

# Registry names that no text line can hold, in Wine's registry format,
# which escapes them: a line break and quotes, a control character, and a
# lone surrogate, which is no character at all. The keys list in this,
# their sorted, order.
ODD_NAMES = [('Line\nbreak "quoted"', 'Line\\nbreak \\"quoted\\"'),
             ('Lone \ufffd surrogate', 'Lone \\xd800 surrogate'),
             ('Tab\tand\x01', 'Tab\\tand\\x0001')]
ODD_NAMES_REGISTRY = 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n' + ''.join(
    f'[Software\\\\ASIO\\\\{escaped}] 1700000000\n"CLSID"="{{0B00000{i}-0000-0000-0000-000000000000}}"\n\n'
    f'[Software\\\\Classes\\\\CLSID\\\\{{0B00000{i}-0000-0000-0000-000000000000}}\\\\InprocServer32] '
    f'1700000000\n@="@FILE:odd{i}.dll@"\n\n'
    for i, (_, escaped) in enumerate(ODD_NAMES))

CASES = [
    Case('names no line can hold (json)', ['--json', '-l', '1'], registry_text=ODD_NAMES_REGISTRY,
         env={'LC_ALL': 'C.UTF-8'}, compare_stdout=False, platforms=('linux',),
         checks=[names([name for name, _ in ODD_NAMES])]),
    # A driver's texts in JSON are those the text report shows: the locale
    # converts them, and a text it rejects is empty, its bytes beside it.
    Case('channel name the locale rejects (json)', ['--json', '-l', '3'],
         registry_text=drivers_registry(('Sample Device', SAMPLE)), compare_stdout=False,
         env={'LC_ALL': 'C.UTF-8'}, platforms=('linux',),
         scripts={SAMPLE: script('channel in 0 name "bad \\xff byte"',
                                 'channel in 1 name "Entr\\xc3\\xa9e \\"2\\""')},
         checks=[lambda run: None if [(c['name'], c.get('nameBytes')) for c in document(run)
                                      ['drivers'][0]['details']['channels'][:2]] ==
                 [('', b'bad \xff byte'.hex()), ('Entrée "2"', None)]
                 else 'channels: ' + repr(document(run)['drivers'][0]['details']['channels'])]),
]
