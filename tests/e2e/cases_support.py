"""What a report made on someone else's machine needs: which asioprobe made
it (--version), the one driver asked about (--driver), and the driver's own
file (its size, time and version resource; in the log with --verbose, in
the document always)."""

import dataclasses
import os
import re

from harness import Case
from cases_detail import (SAMPLE, SECOND, SAMPLE_SCRIPT, SAMPLE_DETAILS, ONE_SAMPLE, HEAD1,
                          drivers_registry, listed, script, not_loaded)
from cases_listing import SEP, CAFE, CASES as LISTING_CASES

# The one version string, as CMake's project() sets it.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'CMakeLists.txt'),
          encoding='utf-8') as f:
    VERSION = re.search(r'project\(asioprobe VERSION (\S+)', f.read()).group(1)

TWO = 'two-drivers.reg'
ALPHA = ('Name: alpha 100% Pro\nCLSID: {11111111-1111-1111-1111-111111111111}\n'
         'Path: @FILE:alpha.dll@\n')
BETA = ('Name: Beta Interface\nCLSID: {22222222-2222-2222-2222-222222222222}\n'
        'Path: @FILE:beta.dll@\n')
NOT_MATCHED_STATUS = 1
DRIVER_FAILED_STATUS = 2
EXIT_ENV = {'ASAN_OPTIONS': ':'.join(
    option for option in (os.environ.get('ASAN_OPTIONS'), 'detect_leaks=0') if option)}


def found(*blocks):
    return f'Found {len(blocks)} ASIO driver(s).\n' + SEP + ''.join(block + SEP for block in blocks)


def no_match(text):
    return f'@T Error: No ASIO driver is named "{text}" or has that CLSID.\n'


def file_line(name, path, versions=''):
    """The --verbose line of a driver's file; `path` as the placeholders
    name it (DRIVER, or a file of the case directory)."""
    return f'@T Driver "{name}": @SIZE:{path}@ bytes, modified @MTIME:{path}@{versions}.\n'


# The texts of testdriver/version.rc, as the document and the log have them.
TESTDRIVER_RESOURCE = {'fileVersion': '1.2.3.4', 'productVersion': '1.2',
                       'productName': 'asioprobe Testtreiber für Skripte',
                       'companyName': 'asioprobe authors'}
TESTDRIVER_VERSIONS = ''.join(f', {name[0].upper() + name[1:]} "{text}"'
                              for name, text in TESTDRIVER_RESOURCE.items())



def file_after_release(platform, end, versions=''):
    """The driver says on its standard output (the tool's standard error)
    when it is created and released: its file's line comes after both, as
    the file is read only once the driver is given back. Windows lines end
    in CRLF, the driver's too."""
    return Case('file read after the release', ['--verbose', '-l', '2'], registry_text=ONE_SAMPLE,
                stdout=HEAD1 + SAMPLE_DETAILS + SEP,
                stderr='created\nreleased\n' + file_line('Sample Device', 'DRIVER', versions),
                scripts={SAMPLE: script(f'writeStdout init "created{end}"',
                                        f'writeStdout Release "released{end}"')},
                platforms=(platform,))


WINE_PREFIX = next(case for case in LISTING_CASES if case.name == 'wine prefix')
TWO_SAMPLES = drivers_registry(('A first', SAMPLE), ('B second', SECOND))

CASES = [
    # --version: the version alone, whatever else is asked.
    Case('version', ['--version'], TWO, f'asioprobe {VERSION}\n'),
    Case('version instead of a report', ['-l', '2', '--version'], TWO, f'asioprobe {VERSION}\n'),

    # --driver: a name whole and in any case, a CLSID with or without
    # braces in any case; the list and its count hold the drivers asked for,
    # in registry order.
    Case('driver by name in another case', ['--driver=BETA interface'], TWO, found(BETA)),
    Case('driver by name at level 0', ['-l', '0', '--driver=alpha 100% PRO'], TWO,
         'Name: alpha 100% Pro\n'),
    Case('drivers by clsid with and without braces', [
        '--driver=22222222-2222-2222-2222-222222222222',
        '--driver={11111111-1111-1111-1111-111111111111}'], TWO, found(ALPHA, BETA)),
    Case('driver asked for by name and by clsid', [
        '--driver=Beta Interface', '--driver={22222222-2222-2222-2222-222222222222}'], TWO,
        found(BETA)),
    Case('driver name beyond ascii in another case', ['-l', '0', '--driver=CAFÉ ü'],
         registry_text=CAFE, stdout='Name: Café Ü\n', env={'LC_ALL': 'C.UTF-8'}),
    # What matches nothing is named after the report of what does.
    Case('part of a name is no match', ['--driver=Beta'], TWO, found(), no_match('Beta'),
         NOT_MATCHED_STATUS),
    Case('drivers that match nothing', ['--driver=Gamma', '--driver=alpha 100% Pro',
                                        '--driver=1111111-1111-1111-1111-111111111111'], TWO,
         found(ALPHA), no_match('Gamma') + no_match('1111111-1111-1111-1111-111111111111'),
         NOT_MATCHED_STATUS),
    Case('driver without an asio key', ['--driver=Beta Interface'], 'no-asio-key.reg',
         'Cannot find any ASIO driver.\n',
         '@T Error: Fail to find ASIO registry key.\n' + no_match('Beta Interface'),
         NOT_MATCHED_STATUS),
    # A key that made no entry matches by its name or CLSID value; only what
    # is wrong with the keys asked for is said.
    Case('driver keys that make no entry match', [
        '--driver=b no clsid value', '--driver={d0000000-0000-0000-0000-000000000004}',
        '--driver=c CLASS not registered', '--driver=I ok lower case clsid'], 'skip-paths.reg',
         found('Name: i ok lower case clsid\nCLSID: {a0000000-0000-0000-0000-00000000000b}\n'
               'Path: @FILE:lower.dll@\n'),
         '@T Error: Cannot find CLSID for ASIO driver\n'
         '@T Error: Cannot find registry key for CLSID={C0000000-0000-0000-0000-000000000003}\n'
         '@T Error: Cannot find library for CLSID={D0000000-0000-0000-0000-000000000004}\n'),
    Case('driver questioned alone', ['-l', '2', '--driver=B second'], registry_text=TWO_SAMPLES,
         stdout=found(listed('B second', SECOND) + SAMPLE_DETAILS),
         scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: SAMPLE_SCRIPT}, checks=[not_loaded(SAMPLE)]),
    # Blanks, quotes and backslashes are the name's own; only the driver
    # asked for is created, in this process or in a child.
    Case('driver names with blanks, quotes and backslashes',
         ['-l', '2', '--driver=no such\\', '--driver=say "HI"'],
         registry_text=drivers_registry(('A first', SAMPLE), ('Say "hi"', SECOND)),
         stdout=found(listed('Say "hi"', SECOND) + SAMPLE_DETAILS), stderr=no_match('no such\\'),
         status=NOT_MATCHED_STATUS, scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: SAMPLE_SCRIPT},
         checks=[not_loaded(SAMPLE)]),
    # A driver that ended its process says more than a --driver that
    # matched nothing.
    Case('driver failure and a driver that matches nothing',
         ['--isolate', '-l', '2', '--driver=Nobody', '--driver=B second'],
         registry_text=TWO_SAMPLES, stdout=found(listed('B second', SECOND)),
         stderr='@T Error: Driver "B second" ended the process in init before its report'
                ' was complete (exit status 0).\n' + no_match('Nobody'),
         status=DRIVER_FAILED_STATUS, env=EXIT_ENV,
         scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: script('exit init 0')},
         not_isolated='run with --isolate already'),

    # --verbose: each listed driver's file in one line; the report is as
    # without it.
    Case('file of a driver', ['--verbose', '-l', '2'], registry_text=ONE_SAMPLE,
         stdout=HEAD1 + SAMPLE_DETAILS + SEP, stderr=file_line('Sample Device', 'DRIVER'),
         scripts={SAMPLE: SAMPLE_SCRIPT}, platforms=('linux',)),
    Case('file of a driver', ['--verbose', '-l', '2'],
         registry_text=ONE_SAMPLE, stdout=HEAD1 + SAMPLE_DETAILS + SEP,
         stderr=file_line('Sample Device', 'DRIVER', TESTDRIVER_VERSIONS),
         scripts={SAMPLE: SAMPLE_SCRIPT}, platforms=('windows',)),
    file_after_release('linux', '\\n'),
    file_after_release('windows', '\\r\\n', TESTDRIVER_VERSIONS),
    Case('no files at level 0', ['--verbose', '-l', '0'], TWO,
         'Name: alpha 100% Pro\nName: Beta Interface\n'),
    # A Windows path in a Wine prefix: what the host can read of it.
    dataclasses.replace(
        WINE_PREFIX, name='files in a wine prefix', args=['--verbose', '-l', '1'],
        stderr=WINE_PREFIX.stderr.split('\n')[0] + '\n' + ''.join(
            file_line(name, f'prefix/drive_c/{path}') for name, path in (
                ('Drive Path', 'program files/VENDOR/drive.DLL'),
                ('Expanded é', 'Vendor/Expanded.dll'),
                ('System', 'windows/system32/asio.dll')))),
]
