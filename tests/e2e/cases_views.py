"""The two registry views of a 64-bit Windows: under Wine one table per
build (CASES[64] for asioprobe.exe, CASES[32] for asioprobe32.exe), and
natively the stand-in's two views (NATIVE, with the extra checks of their
--json runs in JSON_CHECKS).

Under Wine a case's registry_text goes into the view the build under test
reads and its other_view_text into the other one. @DRIVER@ is the build's
own test driver; OTHER_DRIVER is the other bitness's, which the build cannot
load. The native build loads the drivers of both views itself.
"""

import dataclasses
import json
import os
from typing import List, Optional

from harness import Case
from cases_listing import SEP, USAGE
from cases_detail import (SAMPLE, SECOND, THIRD, SAMPLE_CHANNELS, SAMPLE_DETAILS, SAMPLE_SCRIPT,
                          drivers_registry, listed)
from cases_windows import PATHS, driver_keys
from cases_support import TESTDRIVER_VERSIONS, file_line
from wine_target import OTHER_DRIVER_COPY_MODIFIED, OTHER_DRIVER_DIR

OTHER_DRIVER = f'@FILE:{OTHER_DRIVER_DIR}/asioprobe-testdriver.dll@'
READERS = {32: 'asioprobe32.exe', 64: 'asioprobe.exe'}


@dataclasses.dataclass
class ViewsCase(Case):
    other_view_text: Optional[str] = None
    # Below drive C:, copies of the other build's test driver, last changed
    # at OTHER_DRIVER_COPY_MODIFIED.
    other_driver_files: List[str] = dataclasses.field(default_factory=list)


def in_view(block, bits):
    """A driver's block as --view prints it: its view after its path."""
    return block + f'View: {bits}-bit\n'


def by_other_driver(text):
    return text.replace('@DRIVER@', OTHER_DRIVER)


def other_view_note(bits, count):
    return (f'@T The {bits}-bit registry view holds {count} ASIO driver(s); '
            f'{READERS[bits]} reports them.\n')


def other_driver_untouched(clsid):
    """The other bitness's driver was never loaded: it left no trace."""
    def check(run):
        path = os.path.join(run.dir, OTHER_DRIVER_DIR, clsid.upper() + '.trace')
        if os.path.exists(path):
            with open(path, encoding='utf-8', errors='replace') as f:
                return f'the driver of the other view was called:\n{f.read()}'
        return None
    return check


SCRIPTS = {SAMPLE: SAMPLE_SCRIPT, SECOND: SAMPLE_SCRIPT}
NO_KEY = '@T Error: Fail to find ASIO registry key.\n'
# Windows: LoadLibrary of a DLL for the other processor fails with
# ERROR_BAD_EXE_FORMAT, which CoCreateInstance passes on.
WRONG_BITNESS = 'Error code 0x800700c1.'


def cases_of(bits):
    other = 32 if bits == 64 else 64
    own_name, other_name = f'Device {bits}', f'Device {other}'
    own_head = 'Found 1 ASIO driver(s).\n' + SEP + listed(own_name, SAMPLE) + SAMPLE_DETAILS + SEP
    own_file = file_line(own_name, 'DRIVER', TESTDRIVER_VERSIONS)
    cases = [
        # The driver of the other view exists for this build only as the
        # verbose note: the report is that of a machine without drivers.
        ViewsCase(f'only driver in the {other}-bit view', ['-l', '2'],
                  other_view_text=by_other_driver(drivers_registry((other_name, SECOND))),
                  scripts=SCRIPTS, stdout='Cannot find any ASIO driver.\n', stderr=NO_KEY,
                  checks=[other_driver_untouched(SECOND)]),
        ViewsCase(f'only driver in the {other}-bit view, verbose', ['--verbose'],
                  other_view_text=by_other_driver(drivers_registry((other_name, SECOND))),
                  stdout='Cannot find any ASIO driver.\n',
                  stderr=NO_KEY + other_view_note(other, 1)),
        ViewsCase(f'only driver in the {bits}-bit view', ['-l', '2', '--verbose'],
                  registry_text=drivers_registry((own_name, SAMPLE)), scripts=SCRIPTS,
                  stdout=own_head, stderr=own_file),
        ViewsCase('a driver in each view', ['-l', '2'],
                  registry_text=drivers_registry((own_name, SAMPLE)),
                  other_view_text=by_other_driver(drivers_registry((other_name, SECOND))),
                  scripts=SCRIPTS, stdout=own_head, checks=[other_driver_untouched(SECOND)]),
        ViewsCase('a driver in each view, verbose', ['-l', '2', '--verbose'],
                  registry_text=drivers_registry((own_name, SAMPLE)),
                  other_view_text=by_other_driver(
                      drivers_registry((other_name, SECOND), ('Another', PATHS[0]))),
                  scripts=SCRIPTS, stdout=own_head, stderr=other_view_note(other, 2) + own_file),
        # A DLL of the other bitness named in this view: its creation fails
        # with Windows' code, and the next driver is still reported.
        ViewsCase(f'{other}-bit dll in the {bits}-bit view', ['-l', '2'],
                  registry_text=drivers_registry((f'A {other}-bit', SECOND), (own_name, SAMPLE))
                  .replace(f'{SECOND}\\InprocServer32]\n@="@DRIVER@"',
                           f'{SECOND}\\InprocServer32]\n@="{OTHER_DRIVER}"'),
                  scripts=SCRIPTS,
                  stdout='Found 2 ASIO driver(s).\n' + SEP +
                  f'Name: A {other}-bit\nCLSID: {SECOND}\nPath: {OTHER_DRIVER}\n' + SEP +
                  listed(own_name, SAMPLE) + SAMPLE_DETAILS + SEP,
                  stderr=f'@T Error: Fail to create driver {SECOND} instance. {WRONG_BITNESS}\n',
                  checks=[other_driver_untouched(SECOND)]),
    ]
    # --view: each view read through the registry's view flags, the 64-bit
    # view's drivers first; at level 1 no driver is loaded.
    by_view = {bits: in_view(listed(own_name, SAMPLE), bits),
               other: in_view(f'Name: {other_name}\nCLSID: {SECOND}\nPath: {OTHER_DRIVER}\n',
                              other)}
    one_each = dict(registry_text=drivers_registry((own_name, SAMPLE)),
                    other_view_text=by_other_driver(drivers_registry((other_name, SECOND))),
                    checks=[other_driver_untouched(SECOND)])
    files = {bits: file_line(own_name, 'DRIVER', TESTDRIVER_VERSIONS),
             other: file_line(other_name, f'{OTHER_DRIVER_DIR}/asioprobe-testdriver.dll',
                              TESTDRIVER_VERSIONS)}
    for asked, shown in (('all', (64, 32)), (str(bits), (bits,)), (str(other), (other,))):
        cases.append(ViewsCase(
            f'--view={asked}', [f'--view={asked}', '--verbose'],
            stdout=f'Found {len(shown)} ASIO driver(s).\n' + SEP +
            ''.join(by_view[view] + SEP for view in shown),
            stderr=''.join(files[view] for view in shown), **one_each))
    # A bare name in the 32-bit view is looked for in SysWOW64, and a
    # 32-bit driver's System32 is SysWOW64; a 64-bit driver's System32 is
    # System32 itself, from the 32-bit build too, which Windows would
    # otherwise send to SysWOW64. Each file is only where it must be found.
    view_files = {64: driver_keys(('Bare 64', PATHS[0], '"asioprobe-native.dll"')),
                  32: driver_keys(('Bare 32', PATHS[1], '"asioprobe-wow.dll"'),
                                  ('System32 path 32', PATHS[2],
                                   '"C:\\\\windows\\\\system32\\\\asioprobe-wow32.dll"'))}
    cases.append(ViewsCase(
        'system directories of both views', ['--view=all'],
        registry_text=view_files[bits], other_view_text=view_files[other],
        drive_c_files=['windows/system32/asioprobe-native.dll',
                       'windows/syswow64/asioprobe-wow.dll',
                       'windows/syswow64/asioprobe-wow32.dll'],
        stdout='Found 3 ASIO driver(s).\n' + SEP +
        in_view(f'Name: Bare 64\nCLSID: {PATHS[0]}\n'
                'Path: C:\\windows\\SYSTEM32\\asioprobe-native.dll\n', 64) + SEP +
        in_view(f'Name: Bare 32\nCLSID: {PATHS[1]}\n'
                'Path: C:\\windows\\SysWOW64\\asioprobe-wow.dll\n', 32) + SEP +
        in_view(f'Name: System32 path 32\nCLSID: {PATHS[2]}\n'
                'Path: C:\\windows\\system32\\asioprobe-wow32.dll\n', 32) + SEP))
    # A bare file name is looked for in <Windows directory>\SYSTEM32, which
    # for a 32-bit process Windows redirects to SysWOW64; the printed path
    # is the one the rule built either way.
    found, missing = ('A in SysWOW64', 'B in system32') if bits == 32 else \
        ('B in system32', 'A in SysWOW64')
    files = {'A in SysWOW64': ('asioprobe-wow.dll', PATHS[0]),
             'B in system32': ('asioprobe-native.dll', PATHS[1])}
    cases.append(ViewsCase(
        'system directory of a 32-bit process' if bits == 32 else
        'system directory of a 64-bit process', ['-l', '1'],
        registry_text=driver_keys(*[(name, clsid, f'"{dll}"')
                                    for name, (dll, clsid) in sorted(files.items())]),
        drive_c_files=['windows/syswow64/asioprobe-wow.dll',
                       'windows/system32/asioprobe-native.dll'],
        stdout='Found 1 ASIO driver(s).\n' + SEP +
        f'Name: {found}\nCLSID: {files[found][1]}\n'
        f'Path: C:\\windows\\SYSTEM32\\{files[found][0]}\n' + SEP,
        stderr=f'@T Error: Library C:\\windows\\SYSTEM32\\{files[missing][0]} doesnt exist.'
               ' Your registry are propably corrupted.\n'))
    # The other view's driver in its system directory, and a file of the
    # same name in the directory this build's System32 is redirected to
    # (vendors install both): its size, time and version texts are those of
    # its own file, which the other build's test driver is.
    own_dir, other_dir = ('syswow64', 'system32') if bits == 32 else ('system32', 'syswow64')
    other_file = f'asioprobe-sys{other}.dll'
    cases.append(ViewsCase(
        f'{other}-bit driver\'s file beside a namesake in {own_dir}', ['--view=all', '--verbose'],
        other_view_text=driver_keys(
            (other_name, SECOND, f'"C:\\\\windows\\\\system32\\\\{other_file}"')),
        drive_c_files=[f'windows/{own_dir}/{other_file}'],
        other_driver_files=[f'windows/{other_dir}/{other_file}'],
        stdout='Found 1 ASIO driver(s).\n' + SEP +
        in_view(f'Name: {other_name}\nCLSID: {SECOND}\n'
                f'Path: C:\\windows\\system32\\{other_file}\n', other) + SEP,
        stderr=f'@T Driver "{other_name}": @SIZE:{OTHER_DRIVER_DIR}/asioprobe-testdriver.dll@'
               f' bytes, modified {OTHER_DRIVER_COPY_MODIFIED}{TESTDRIVER_VERSIONS}.\n'))
    return cases


CASES = {64: cases_of(64), 32: cases_of(32)}


# Natively: both views of an export (tests/fixtures/both-views.reg) and of a
# Wine prefix (both-views-system.reg). A CLSID is resolved in its driver's
# view: "Shared" names one class with a library of each view, and the class
# of "Only a 64-bit class" is not in the 32-bit view.
BOTH = 'both-views.reg'
NO_32_BIT_CLASS = f'@T Error: Cannot find registry key for CLSID={SAMPLE}\n'
VIEW_BLOCKS = {
    'Device 64': in_view(listed('Device 64', SAMPLE), 64),
    'Shared 64': in_view(f'Name: Shared\nCLSID: {THIRD}\nPath: @FILE:shared64.dll@\n', 64),
    'Device 32': in_view(listed('Device 32', SECOND), 32),
    'Shared 32': in_view(f'Name: Shared\nCLSID: {THIRD}\nPath: @FILE:shared32.dll@\n', 32),
}
# The shared class's files are no libraries: creating it fails as Windows
# fails it for a DLL that is no image of this machine.
NO_IMAGE = f'@T Error: Fail to create driver {THIRD} instance. Error code 0x800700c1.\n'


def found(*blocks, details=None):
    details = details or {}
    return (f'Found {len(blocks)} ASIO driver(s).\n' + SEP +
            ''.join(VIEW_BLOCKS[block] + details.get(block, '') + SEP for block in blocks))


def json_views(expected):
    """Each driver of the document, skipped ones too, has its (name, view)."""
    def check(run):
        found = [(driver['name'], driver.get('view')) for driver in json.loads(run.stdout)['drivers']]
        return None if found == expected else f'drivers {found!r}, expected {expected!r}'
    return check


SAMPLE_BLOCK = SAMPLE_DETAILS + SAMPLE_CHANNELS
PREFIX_FILES = ['windows/system32/asioprobe-native.dll', 'windows/syswow64/asioprobe-wow.dll',
                'windows/syswow64/asioprobe-wow32.dll']
ONLY_32 = ('Windows Registry Editor Version 5.00\n\n'
           '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\ASIO\\Device 32]\n'
           f'"CLSID"="{SECOND}"\n\n'
           f'[HKEY_CLASSES_ROOT\\Wow6432Node\\CLSID\\{SECOND}\\InprocServer32]\n'
           '@="@DRIVER@"\n')

# One class with a library in each view, the 64-bit one a driver that
# works: a driver of the 32-bit view is created from its own view's library,
# in this process as in a child.
SHARED_CLASS = ('Windows Registry Editor Version 5.00\n\n'
                '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\ASIO\\Shared]\n'
                f'"CLSID"="{THIRD}"\n\n'
                f'[HKEY_CLASSES_ROOT\\CLSID\\{THIRD}\\InprocServer32]\n'
                '@="@DRIVER@"\n\n'
                f'[HKEY_CLASSES_ROOT\\Wow6432Node\\CLSID\\{THIRD}\\InprocServer32]\n'
                '@="@FILE:shared32.dll@"\n')

NATIVE = [
    # Without --view, the one view as always: no view lines, no note of the
    # other view.
    Case('views: without --view', ['--verbose'], BOTH,
         'Found 2 ASIO driver(s).\n' + SEP + listed('Device 64', SAMPLE) + SEP +
         f'Name: Shared\nCLSID: {THIRD}\nPath: @FILE:shared64.dll@\n' + SEP,
         file_line('Device 64', 'DRIVER') + file_line('Shared', 'shared64.dll')),
    Case('views: --view=64', ['--view=64'], BOTH, found('Device 64', 'Shared 64')),
    Case('views: --view=32', ['--view=32'], BOTH, found('Device 32', 'Shared 32'),
         NO_32_BIT_CLASS),
    Case('views: --view=all', ['--view=all'], BOTH,
         found('Device 64', 'Shared 64', 'Device 32', 'Shared 32'), NO_32_BIT_CLASS),
    Case('views: --view=all, level 0', ['--view=all', '-l', '0'], BOTH,
         'Name: Device 64\nName: Shared\nName: Device 32\nName: Shared\n', NO_32_BIT_CLASS),
    # Each view's driver created and questioned by this process.
    Case('views: --view=all, level 3', ['--view=all', '-l', '3'], BOTH,
         found('Device 64', 'Shared 64', 'Device 32', 'Shared 32',
               details={'Device 64': SAMPLE_BLOCK, 'Device 32': SAMPLE_BLOCK}),
         NO_32_BIT_CLASS + NO_IMAGE + NO_IMAGE, scripts=SCRIPTS),
    Case('views: --view=32, level 3', ['--view=32', '-l', '3'], BOTH,
         found('Device 32', 'Shared 32', details={'Device 32': SAMPLE_BLOCK}),
         NO_32_BIT_CLASS + NO_IMAGE, scripts=SCRIPTS),
    Case('views: --view=32, a class of both views, level 2', ['--view=32', '-l', '2'],
         registry_text=SHARED_CLASS, stdout=found('Shared 32'), stderr=NO_IMAGE,
         scripts={THIRD: SAMPLE_SCRIPT}),
    # A view without the key is no error while another has one.
    Case('views: --view=all, the key in the 32-bit view only', ['--view=all'],
         registry_text=ONLY_32, stdout=found('Device 32')),
    Case('views: --view=64, the key in the 32-bit view only', ['--view=64'],
         registry_text=ONLY_32, stdout='Cannot find any ASIO driver.\n', stderr=NO_KEY),
    Case('views: not a view', ['--view=16'], BOTH, '',
         "'16' is not a correct value for option 'view'.\n" + USAGE, 255),
    # A Wine prefix: the 32-bit classes below Software\Classes\Wow6432Node;
    # the 32-bit view's system directory is SysWOW64, and a 32-bit driver's
    # System32 is SysWOW64 too.
    Case('views: wine prefix, --view=all', ['--view=all'], 'both-views-system.reg',
         'Found 5 ASIO driver(s).\n' + SEP +
         in_view('Name: Bare Name 64\nCLSID: {0D000000-0000-4000-8000-000000000003}\n'
                 'Path: C:\\windows\\SYSTEM32\\asioprobe-native.dll\n', 64) + SEP +
         VIEW_BLOCKS['Device 64'] + SEP +
         in_view('Name: Bare Name 32\nCLSID: {0D000000-0000-4000-8000-000000000001}\n'
                 'Path: C:\\windows\\SysWOW64\\asioprobe-wow.dll\n', 32) + SEP +
         VIEW_BLOCKS['Device 32'] + SEP +
         in_view('Name: System32 Path\nCLSID: {0D000000-0000-4000-8000-000000000002}\n'
                 'Path: C:\\windows\\system32\\asioprobe-wow32.dll\n', 32) + SEP,
         wine_prefix=True, drive_c_files=PREFIX_FILES),
    # Their files are no images of this machine: each is created from the
    # library its own view names, as Windows would fail it.
    Case('views: wine prefix, --view=32, level 2', ['--view=32', '-l', '2'], 'both-views-system.reg',
         'Found 3 ASIO driver(s).\n' + SEP +
         in_view('Name: Bare Name 32\nCLSID: {0D000000-0000-4000-8000-000000000001}\n'
                 'Path: C:\\windows\\SysWOW64\\asioprobe-wow.dll\n', 32) + SEP +
         VIEW_BLOCKS['Device 32'] + SAMPLE_DETAILS + SEP +
         in_view('Name: System32 Path\nCLSID: {0D000000-0000-4000-8000-000000000002}\n'
                 'Path: C:\\windows\\system32\\asioprobe-wow32.dll\n', 32) + SEP,
         NO_IMAGE.replace(THIRD, '{0D000000-0000-4000-8000-000000000001}')
         + NO_IMAGE.replace(THIRD, '{0D000000-0000-4000-8000-000000000002}'),
         wine_prefix=True, drive_c_files=PREFIX_FILES, scripts=SCRIPTS),
    Case('views: wine prefix without --view', [], 'both-views-system.reg',
         'Found 2 ASIO driver(s).\n' + SEP +
         'Name: Bare Name 64\nCLSID: {0D000000-0000-4000-8000-000000000003}\n'
         'Path: C:\\windows\\SYSTEM32\\asioprobe-native.dll\n' + SEP +
         listed('Device 64', SAMPLE) + SEP, wine_prefix=True, drive_c_files=PREFIX_FILES),
]
for case in NATIVE:
    case.platforms = ('linux',)

# What only the --json runs show: the views of skipped keys and, at level 0,
# of every driver.
JSON_CHECKS = {
    'views: --view=all': [json_views([('Device 64', 64), ('Shared', 64), ('Device 32', 32),
                                      ('Only a 64-bit class', 32), ('Shared', 32)])],
    'views: --view=all, level 0': [json_views([('Device 64', 64), ('Shared', 64),
                                               ('Device 32', 32), ('Only a 64-bit class', 32),
                                               ('Shared', 32)])],
    'views: without --view': [json_views([('Device 64', None), ('Shared', None)])],
}
