"""The two registry views of a 64-bit Windows, one table per build (CASES[64]
for asioprobe.exe, CASES[32] for asioprobe32.exe).

A case's registry_text goes into the view the build under test reads and
its other_view_text into the other one. @DRIVER@ is the build's own test
driver; OTHER_DRIVER is the other bitness's, which the build cannot load.
"""

import dataclasses
import os
from typing import Optional

from harness import Case
from cases_listing import SEP
from cases_detail import SAMPLE, SECOND, SAMPLE_DETAILS, SAMPLE_SCRIPT, drivers_registry, listed
from cases_windows import PATHS, driver_keys
from cases_support import TESTDRIVER_VERSIONS, file_line
from wine_target import OTHER_DRIVER_DIR

OTHER_DRIVER = f'@FILE:{OTHER_DRIVER_DIR}/asioprobe-testdriver.dll@'
READERS = {32: 'asioprobe32.exe', 64: 'asioprobe.exe'}


@dataclasses.dataclass
class ViewsCase(Case):
    other_view_text: Optional[str] = None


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
    return cases


CASES = {64: cases_of(64), 32: cases_of(32)}
