"""Windows under Wine: what Windows itself changes in the shared cases
(DIFFERENCES, the one table of them), and the cases only Windows can show
(CASES).

Paths need no entry: the placeholders (@DIR@, @DRIVER@, @SYSDIR@...) are
Windows paths on drive C: for this target. Everything else that differs is
a row below, applied to every case run under Wine, the Windows-only ones
too: those are written as real Windows answers, so the rows that are Wine's
own apply to them alike. A row that no case needs any more is an error.
"""

import dataclasses
import json
import os
import re
import types
from typing import Optional, Tuple

import cases_json
import cases_stream
import console_screen
import json_model
from harness import ISOLATE, Case
from cases_listing import SEP, USAGE
from cases_misbehaving import SIGSEGV_STATUS
from cases_detail import (SAMPLE, SECOND, SAMPLE_DETAILS, SAMPLE_CHANNELS, SAMPLE_SCRIPT,
                          drivers_registry, listed, released_once_after_separator, script,
                          trace_has, with_line)


@dataclasses.dataclass
class Difference:
    what: str        # 'stdout', 'stderr', 'checks' (text a check expects), 'line ends',
                     # 'files' (drive_c_files), 'status' (the exit status)
    old: object
    new: object
    why: str
    cases: Optional[Tuple[str, ...]] = None   # None: wherever `old` occurs


# The stream's crashes, without and with --isolate.
STREAM_CRASHES = tuple(f'stream: {misdeed}' for misdeed, _, crash in cases_stream.MISHAPS if crash)
STREAM_CRASHES_ISOLATED = tuple(name + ISOLATE for name in STREAM_CRASHES)

WINDOWS_USAGE = (
    'Displays some informations about installed ASIO drivers.\n'
    'Usage: asioprobe [/h] [--verbose] [/l <num>] [--isolate] [--timeout <num>] [--json]'
    ' [--view <str>] [--version] [--driver <str>] [--stream <num>]\n'
    '  /h, --help       \tshow this help message\n'
    '  --verbose        \tgenerate verbose log messages\n'
    '  /l, --level=<num>\tdumping level, possible values: 0,1 (default),2,3\n'
    '  --isolate        \tquestion each driver in a process of its own\n'
    '  --timeout=<num>  \tseconds per driver, default 30; implies --isolate\n'
    '  --json           \tprint the report as one JSON document (UTF-8)\n'
    '  --view=<str>     \tregistry views to read: 64, 32 or all\n'
    '  --version        \tprint the version of asioprobe and exit\n'
    '  --driver=<str>   \tlist and question only the driver of this name or CLSID; may be repeated\n'
    '  --stream=<num>   \tstart each driver for SECONDS (1 to 60, default 2) with silent outputs'
    ' and time its callbacks; implies -l 2\n'
)

DIFFERENCES = [
    Difference('line ends', '\n', '\r\n',
               'Windows: the CRT writes LF as CRLF on both streams. The output is compared '
               'with LF ends, after a check that every line ends in CRLF, and the '
               "trace's stdout=N byte counts are taken back to LF ends alike."),
    Difference('stderr', USAGE, WINDOWS_USAGE,
               'Windows: wx shows the short options with "/", the native option '
               'character; "-h" and "-l" are still accepted.'),
    Difference('stderr', 'Error code 0x800700c1.', 'Error code 0x80070005.',
               'Wine 8: a DLL that is no PE image fails with E_ACCESSDENIED. Real '
               'Windows fails its LoadLibrary with ERROR_BAD_EXE_FORMAT, which '
               'CoCreateInstance passes on as 0x800700C1, as the Linux stand-in does.'),
    Difference('stderr', '(error 2: The system cannot find the file specified.)',
               '(error 2: File not found.)',
               "Wine 8's text for ERROR_FILE_NOT_FOUND; real Windows has the one the "
               'Linux stand-in copies.', cases=('scan skips what does not resolve',)),
    Difference('checks', 'init 0x0 console=none ', 'init 0x0 console=0x0 ',
               'Windows: the driver sees a console window handle (Linux has none). '
               'Redirected under Wine, with no console, that handle is null; from a '
               'real cmd.exe it would not be (see the console cases below).',
               cases=('sample device level 3',)),
    Difference('stderr', '(signal 11, Segmentation fault)', '(exception 0xc0000005)',
               'Windows: a crashed process ends with the exception code as its status.',
               cases=('isolated: crash in init', 'isolated: crash in getChannelInfo')
               + STREAM_CRASHES + STREAM_CRASHES_ISOLATED),
    Difference('status', SIGSEGV_STATUS, 0xC0000005 & 0xFF,
               'Windows: the tool ends a run that a driver crashed with the exception code, '
               'of which Wine passes the low byte to Linux.', cases=STREAM_CRASHES),
    Difference('stderr', '(Broken pipe).', '(Invalid argument).',
               'Wine 8: its C library reports a write to a pipe whose reader has gone as '
               'EINVAL, not EPIPE.',
               cases=('exit code of a driver: status 255',
                      "isolated: the report's reader goes after the first line",
                      'standard output is a pipe nobody reads')),
    Difference('checks', '"de_DE.UTF-8"', '"German_Germany.1252"',
               "Windows: the C library names the user's locale (Wine takes it from LC_ALL) "
               'its own way.', cases=('driver sets a locale with a decimal comma',)),
]

# What the 32-bit build on a 64-bit Windows adds, on top of the rows above.
X86_DIFFERENCES = [
    Difference('stderr', 'Usage: asioprobe [', 'Usage: asioprobe32 [',
               'wx names the program in the usage after its executable file.'),
    Difference('stdout', 'Usage: asioprobe [', 'Usage: asioprobe32 [',
               'The same on the console.', cases=('usage on the console',)),
    Difference('files', 'windows/system32/', 'windows/syswow64/',
               "Windows redirects a 32-bit process's <Windows directory>\\SYSTEM32 to "
               'SysWOW64, so a file that the 32-bit build must find there lies in SysWOW64; '
               'the printed path keeps SYSTEM32, as the rule builds it.',
               cases=('system directory and directories', 'system directory file that is no dll',
                      'expandable paths')),
]


# Applying the table -------------------------------------------------------

def replace_in_check(check, old, new):
    """The check with `old` replaced by `new` in the texts it captured."""
    def replace(value):
        if isinstance(value, str):
            return value.replace(old, new)
        if isinstance(value, tuple) and all(isinstance(item, str) for item in value):
            return tuple(item.replace(old, new) for item in value)
        return value

    cells = check.__closure__ or ()
    values = [replace(cell.cell_contents) for cell in cells]
    if all(value is cell.cell_contents or value == cell.cell_contents
           for value, cell in zip(values, cells)):
        return check
    return types.FunctionType(check.__code__, check.__globals__, check.__name__,
                              check.__defaults__, tuple(types.CellType(v) for v in values))


STDOUT_SIZE = re.compile(r'\bstdout=(\d+)')


class LfRun:
    """A run as the shared checks see it: the trace counts the bytes of the
    file Windows wrote, CRLF ends included; here they count as LF ends."""

    def __init__(self, run):
        self._run = run
        path = os.path.join(run.dir, 'stdout')
        self._raw = open(path, 'rb').read() if os.path.exists(path) else b''

    def __getattr__(self, name):
        return getattr(self._run, name)

    def _lf_size(self, match):
        size = int(match.group(1))
        # Between a CR and its LF no size stands for a place in LF text.
        if self._raw[size - 1:size + 1] == b'\r\n':
            return 'stdout=inside-a-line-end'
        return 'stdout=%d' % len(self._raw[:size].replace(b'\r\n', b'\n'))

    def trace(self, clsid):
        return [STDOUT_SIZE.sub(self._lf_size, line) for line in self._run.trace(clsid)]


def counted_in_lf(check):
    return lambda run: check(LfRun(run))


def consistent_line_ends(run):
    """Every line of both streams ends in CRLF, and no CR stands alone."""
    for name in ('stdout', 'stderr'):
        path = os.path.join(run.dir, name)
        if not os.path.exists(path):
            continue  # on a console: what the screen showed is compared
        data = open(path, 'rb').read()
        bare_lf = len(re.findall(rb'(?<!\r)\n', data))
        lone_cr = len(re.findall(rb'\r(?!\n)', data))
        if bare_lf or lone_cr:
            return f'{name}: {bare_lf} line(s) end in LF alone, {lone_cr} CR(s) stand alone'
    return None


def for_windows(cases, differences=DIFFERENCES):
    """The cases with the table applied; fails on a row that applies nowhere
    or on a case that a row names but does not fit."""
    used = set()
    adapted = []
    for case in cases:
        texts = {'stdout': case.stdout, 'stderr': case.stderr}
        checks = list(case.checks)
        files = list(case.drive_c_files)
        status = case.status
        for index, row in enumerate(differences):
            if row.what == 'line ends':
                used.add(index)
                continue
            if row.cases is not None and case.name not in row.cases:
                continue
            if row.what in texts:
                found = row.old in texts[row.what]
                texts[row.what] = texts[row.what].replace(row.old, row.new)
            elif row.what == 'status':
                found = status == row.old
                status = row.new if found else status
            elif row.what == 'files':
                found = any(row.old in name for name in files)
                files = [name.replace(row.old, row.new) for name in files]
            else:
                replaced = [replace_in_check(check, row.old, row.new) for check in checks]
                found = any(new is not old for new, old in zip(replaced, checks))
                checks = replaced
            if found:
                used.add(index)
            elif row.cases is not None:
                raise ValueError(f'{case.name}: no {row.old!r} in its {row.what}')
        checks = [counted_in_lf(check) for check in checks] + [consistent_line_ends]
        if getattr(case, 'console', False):
            # What the screen shows of the text, once the rows above made it.
            texts['stdout'] = console_screen.as_displayed(texts['stdout'])
        adapted.append(dataclasses.replace(case, checks=checks, drive_c_files=files,
                                           status=status, **texts))
    unused = [row.old for index, row in enumerate(differences) if index not in used]
    if unused:
        raise ValueError(f'differences that no case has: {unused}')
    return adapted


# Cases only Windows can show ----------------------------------------------

@dataclasses.dataclass
class ConsoleCase(Case):
    """Run on a console of its own: stdout is what the screen shows, time
    stamps masked, standard error included in the order it came."""
    console: bool = True


def console_case(name, args, screen, **fields):
    """`screen` is the text written; for_windows makes it what the console
    shows."""
    return ConsoleCase(name, args, stdout=screen, **fields)


def expand_sz(text):
    """A REG_EXPAND_SZ value as an export writes it."""
    data = (text + '\0').encode('utf-16-le')
    return 'hex(2):' + ','.join(f'{byte:02x}' for byte in data)


def driver_keys(*entries):
    """An export of ASIO driver keys, each (name, clsid, InprocServer32 default
    value as written in an export)."""
    lines = ['Windows Registry Editor Version 5.00', '']
    for name, clsid, _ in entries:
        lines += [f'[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\{name}]', f'"CLSID"="{clsid}"', '']
    for _, clsid, server in entries:
        lines += [f'[HKEY_CLASSES_ROOT\\CLSID\\{clsid}\\InprocServer32]', f'@={server}',
                  '"ThreadingModel"="Apartment"', '']
    return '\n'.join(lines)


def init_gets_console(clsid, on_console):
    """The handle init() received is the console window GetConsoleWindow
    gave the driver; on a console of its own that is a real window."""
    def check(run):
        inits = [line for line in run.trace(clsid) if line.startswith('init ')]
        if len(inits) != 1:
            return f'{clsid}: expected one init, trace:\n' + '\n'.join(run.trace(clsid))
        match = re.match(r'init (0x[0-9a-f]+) console=(0x[0-9a-f]+) ', inits[0])
        if not match:
            return f'{clsid}: init without a console handle: {inits[0]}'
        handle, console = match.groups()
        if handle != console:
            return f'{clsid}: init got {handle}, the console window is {console}'
        if on_console and console == '0x0':
            return f'{clsid}: no console window on a console: {inits[0]}'
        return None
    return check


LOWER = '{0c000000-0000-4000-8000-0000000000aa}'
EXPANDED = ['{0C000000-0000-4000-8000-00000000000%d}' % i for i in range(1, 4)]
PATHS = ['{0D000000-0000-4000-8000-00000000000%d}' % i for i in range(1, 5)]

# A driver named beyond ASCII whose channel names are in the ANSI code page
# (1252 for Wine's default English locale), and one whose init fails with
# a message in that code page; the euro sign is beyond Latin-1 as well.
CAFE_REGISTRY = drivers_registry(('Café Ü', SAMPLE), ("Défaut à l'init", SECOND))
CAFE_SCRIPTS = {
    SAMPLE: script('channel in 0 name "Entr\\xe9e %n"', 'channel out 1 name "\\x80 %n"'),
    SECOND: script('init 0', 'errorMessage "P\\xe9riph\\xe9rique \\xab absent \\xbb \\x80"'),
}
CAFE_STDOUT = (
    'Found 2 ASIO driver(s).\n' + SEP + listed('Café Ü', SAMPLE) +
    with_line(with_line(SAMPLE_DETAILS + SAMPLE_CHANNELS, 'Name: In 1', 'Name: Entrée 1'),
              'Name: Out 2', 'Name: € 2') + SEP +
    listed("Défaut à l'init", SECOND) + SEP)
CAFE_STDERR = ("@T Error: Fail to initialize Défaut à l'init.\n"
               '@T Error: Périphérique « absent » €\n')

CASES = [
    # A bare file name is the Windows directory's SYSTEM32 plus that name,
    # looked for there; a directory is no library, whatever its name; "/"
    # separates as well as "\" and the path is printed as written.
    Case('system directory and directories', ['-l', '1'],
         registry_text=driver_keys(('A in system32', PATHS[0], '"asio.dll"'),
                                   ('B not in system32', PATHS[1], '"asioprobe-nothere.dll"'),
                                   ('C directory named as a dll', PATHS[2],
                                    '"C:\\\\asioprobe-dirs\\\\folder.dll"'),
                                   ('D forward slashes', PATHS[3],
                                    '"C:/asioprobe-dirs/fwd.dll"')),
         drive_c_files=['windows/system32/asio.dll', 'asioprobe-dirs/folder.dll/inside.txt',
                        'asioprobe-dirs/fwd.dll'],
         stdout='Found 2 ASIO driver(s).\n' + SEP +
         f'Name: A in system32\nCLSID: {PATHS[0]}\nPath: C:\\windows\\SYSTEM32\\asio.dll\n' + SEP +
         f'Name: D forward slashes\nCLSID: {PATHS[3]}\nPath: C:/asioprobe-dirs/fwd.dll\n' + SEP,
         stderr='@T Error: Library C:\\windows\\SYSTEM32\\asioprobe-nothere.dll doesnt exist.'
                ' Your registry are propably corrupted.\n'
                '@T Error: Library C:\\asioprobe-dirs\\folder.dll is a directory, not a file.\n'
                '@T Error: Library C:\\asioprobe-dirs\\folder.dll doesnt exist.'
                ' Your registry are propably corrupted.\n'),
    # COM finds the bare name along its own search path, and a file there
    # that is no DLL fails as it would anywhere.
    Case('system directory file that is no dll', ['-l', '2'],
         registry_text=driver_keys(('A in system32', PATHS[0], '"asio.dll"')),
         drive_c_files=['windows/system32/asio.dll'],
         stdout='Found 1 ASIO driver(s).\n' + SEP +
         f'Name: A in system32\nCLSID: {PATHS[0]}\nPath: C:\\windows\\SYSTEM32\\asio.dll\n' + SEP,
         stderr=f'@T Error: Fail to create driver {PATHS[0]} instance. Error code 0x800700c1.\n'),

    # REG_EXPAND_SZ paths are expanded before anything else: a system
    # variable, one of the user's, and one that is not set, which stays as
    # it is and so makes a relative path.
    Case('expandable paths', ['-l', '1'],
         registry_text=driver_keys(
             ('Expanded own variable', EXPANDED[0], expand_sz('%ASIOPROBE_DRIVERS%\\own.dll')),
             ('Expanded system root', EXPANDED[1],
              expand_sz('%SystemRoot%\\system32\\asioprobe-expanded.dll')),
             ('Expanded unset variable', EXPANDED[2], expand_sz('%ASIOPROBE_UNSET%\\gone.dll'))),
         env={'ASIOPROBE_DRIVERS': 'C:\\asioprobe-drivers'},
         drive_c_files=['asioprobe-drivers/own.dll', 'windows/system32/asioprobe-expanded.dll'],
         stdout='Found 2 ASIO driver(s).\n' + SEP +
         f'Name: Expanded own variable\nCLSID: {EXPANDED[0]}\n'
         'Path: C:\\asioprobe-drivers\\own.dll\n' + SEP +
         f'Name: Expanded system root\nCLSID: {EXPANDED[1]}\n'
         'Path: C:\\windows\\system32\\asioprobe-expanded.dll\n' + SEP,
         stderr='@T Error: Library C:\\windows\\SYSTEM32\\%ASIOPROBE_UNSET%\\gone.dll doesnt exist.'
                ' Your registry are propably corrupted.\n'),

    # Registry keys and class ids are case-blind: the class key itself in
    # lower case still serves an upper-case CLSID value, and the driver's
    # own files keep their upper-case names.
    Case('class key in lower case', ['-l', '2'],
         registry_text=driver_keys(('Sample Device', SAMPLE, '"@DRIVER@"')).replace(
             f'CLSID\\{SAMPLE}\\InprocServer32', f'CLSID\\{SAMPLE.lower()}\\InprocServer32'),
         stdout='Found 1 ASIO driver(s).\n' + SEP + listed('Sample Device', SAMPLE) +
         SAMPLE_DETAILS + SEP,
         scripts={SAMPLE: SAMPLE_SCRIPT},
         checks=[released_once_after_separator(SAMPLE, 'Sample Device')]),
    Case('lower case value and class key', ['-l', '1'],
         registry_text=driver_keys(('Lower', LOWER, '"@FILE:lower.dll@"')),
         stdout='Found 1 ASIO driver(s).\n' + SEP +
         f'Name: Lower\nCLSID: {LOWER}\nPath: @FILE:lower.dll@\n' + SEP),

    # Names beyond ASCII: registry names are Unicode, driver text is in the
    # ANSI code page; both must come out right in a file, in UTF-8, and on a
    # console, whatever its code page.
    Case('names beyond ascii redirected', ['-l', '3'], registry_text=CAFE_REGISTRY,
         stdout=CAFE_STDOUT, stderr=CAFE_STDERR, scripts=CAFE_SCRIPTS,
         checks=[init_gets_console(SAMPLE, on_console=False),
                 released_once_after_separator(SAMPLE, 'Café Ü')]),
    console_case('names beyond ascii on the console', ['-l', '3'],
                 CAFE_STDOUT.replace(listed("Défaut à l'init", SECOND),
                                     listed("Défaut à l'init", SECOND) + CAFE_STDERR),
                 registry_text=CAFE_REGISTRY, scripts=CAFE_SCRIPTS,
                 checks=[init_gets_console(SAMPLE, on_console=True),
                         trace_has(SAMPLE, 'getChannelInfo in 0 -> 0 active=1 group=0 type=18'
                                   ' name="Entr\\xE9e 1"')]),
    # Another ANSI code page (Wine takes it from the locale: 1251 here): the
    # same bytes are other letters, and numbers keep their ".".
    Case('channel name in code page 1251', ['-l', '3'],
         registry_text=drivers_registry(('Звук', SAMPLE)),
         env={'LC_ALL': 'ru_RU.UTF-8'},
         scripts={SAMPLE: script('channel in 0 name "\\xc2\\xf5\\xee\\xe4 %n"',
                                 'channel out 1 name "\\xe9"')},
         stdout='Found 1 ASIO driver(s).\n' + SEP + listed('Звук', SAMPLE) +
         with_line(with_line(SAMPLE_DETAILS + SAMPLE_CHANNELS, 'Name: In 1', 'Name: Вход 1'),
                   'Name: Out 2', 'Name: й') + SEP),
    # Windows' wide text holds a character beyond the BMP as two units: it
    # is one character in a file, and in the JSON document.
    Case('name beyond the basic plane', ['-l', '1'],
         registry_text=drivers_registry(('Mixer \U0001F39B', SAMPLE)),
         stdout='Found 1 ASIO driver(s).\n' + SEP + listed('Mixer \U0001F39B', SAMPLE) + SEP),
    console_case('usage on the console', ['/h'], WINDOWS_USAGE, status=255,
                 registry_text=drivers_registry(('Sample Device', SAMPLE))),
]


# The --json runs ---------------------------------------------------------

def json_line_ends(run):
    """The document's bytes go out as they are, LF ends and all, while the
    log keeps Windows' CRLF."""
    with open(os.path.join(run.dir, 'stdout'), 'rb') as f:
        carriage_returns = f.read().count(b'\r')
    if carriage_returns:
        return f'stdout: {carriage_returns} CR(s) in the document'
    with open(os.path.join(run.dir, 'stderr'), 'rb') as f:
        log = f.read()
    if re.search(rb'(?<!\r)\n|\r(?!\n)', log):
        return 'stderr: a line that does not end in CRLF'
    return None


@dataclasses.dataclass
class PipeCase(Case):
    """Run with standard output on a pipe rather than a file."""
    pipe: bool = True


CAFE_UTF8 = ('Café Ü', 'Entrée 1', '€ 2', "Défaut à l'init", 'Périphérique « absent » €')

def json_extra_checks(bits):
    """Checks added to the --json run of a case, over
    cases_json.EXTRA_CHECKS, for the build of that bitness."""
    return {
        'default level lists': [cases_json.head('windows', 'system', bits=bits)],
        'sample device level 3': [cases_json.head('windows', 'system', bits=bits)],
        'names beyond ascii redirected': [cases_json.utf8_bytes(*CAFE_UTF8)],
        'channel name in code page 1251': [cases_json.utf8_bytes('Звук', 'Вход 1', '"й"')],
        'name beyond the basic plane': [cases_json.names(['Mixer \U0001F39B'])],
    }


def json_variants(adapted, bits=64, more_checks=None):
    """The adapted cases run with --json, with the checks of
    json_extra_checks and of `more_checks` (by case name) added. A console
    shows the log between the document's lines, so a console case with a
    report has a case of its own below instead."""
    own = dict(json_extra_checks(bits), **(more_checks or {}))
    extra = dict(cases_json.EXTRA_CHECKS, **own)
    unknown = set(own) - {case.name for case in adapted}
    if unknown:
        raise ValueError(f'extra --json checks for no case: {sorted(unknown)}')
    variants = []
    for case in adapted:
        if case.name in json_model.NO_JSON_FORM:
            continue
        if getattr(case, 'console', False):
            # The usage on the console, as without --json.
            if case.status == 255:
                variants.append(dataclasses.replace(case, name=case.name + ' (json)',
                                                    args=['--json'] + case.args))
            continue
        variant = json_model.variant(case, utf8=True, extra_checks=extra.get(case.name, ()))
        if variant.compare_stdout:
            variant.checks.append(consistent_line_ends)
        else:
            variant.checks.append(json_line_ends)
        variants.append(variant)
    redirected = next(case for case in variants if case.name == 'names beyond ascii redirected (json)')
    piped = PipeCase(**dict(vars(redirected), name='names beyond ascii through a pipe (json)'))
    on_console = console_case(
        'names beyond ascii on the console (json)', ['--json', '-l', '0'], '',
        compare_stdout=False, registry_text=CAFE_REGISTRY, scripts=CAFE_SCRIPTS,
        checks=[lambda run: None if [d['name'] for d in json.loads(run.stdout)['drivers']] ==
                ['Café Ü', "Défaut à l'init"] else 'the console showed:\n' + run.stdout])
    return variants + [piped, on_console]
