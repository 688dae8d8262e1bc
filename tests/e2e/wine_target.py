"""Runs the Windows build under Wine, in one fresh prefix per test run.

The prefix (a 64-bit one, with the 32-bit side of WoW64) is made with
wineboot once; each case then gets its fixture imported with `reg import`
into the registry view that the build under test reads (with the 32-bit
reg.exe for the 32-bit view), after the keys the previous case added are
deleted. A case may fill the other view as well (other_view_text). Case
directories live below the prefix's drive C: (C:\\asioprobe-tests\\...),
the test driver DLL is copied into each and finds its scripts beside
itself. The binary runs, with the loader of its bitness, with its standard
output redirected to a file (or to the full device or a pipe, as the case
says), or, for a console case, on a console of its own that Wine draws on
a pseudo-terminal.
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile

import console_screen
from harness import TIMESTAMP, open_stdout, substitute

WINE = '/usr/lib/wine/wine64'
# The loader of 32-bit programs; in a 64-bit prefix they run under WoW64.
WINE32 = '/usr/lib/wine/wine'
WINESERVER = '/usr/lib/wine/wineserver'
TESTS_DIR = 'asioprobe-tests'
HEADER = 'Windows Registry Editor Version 5.00'
SECTION = re.compile(r'^\[(-?)([^\\\]]+)\\?([^\]]*)\]\s*$', re.M)
# Where each root key's contents lie in the prefix's system.reg, per view:
# the 32-bit view of HKLM\SOFTWARE and of the classes is Wow6432Node.
ROOTS = {
    64: {'HKEY_LOCAL_MACHINE': '', 'HKEY_CLASSES_ROOT': 'software\\classes\\'},
    32: {'HKEY_LOCAL_MACHINE\\SOFTWARE': 'software\\wow6432node\\',
         'HKEY_CLASSES_ROOT': 'software\\classes\\wow6432node\\'},
}
# Importing into each view. Wine 8's 64-bit reg writes the 32-bit view
# with /reg:32 but deletes ([-key]) in the 64-bit one all the same; the
# 32-bit reg.exe of syswow64 does both in the 32-bit view, as a 32-bit
# process on Windows does.
REG_IMPORT = {64: [WINE, 'reg', 'import'],
              32: [WINE32, 'C:\\windows\\syswow64\\reg.exe', 'import']}
# The directory with the other build's test driver in a case directory: a
# case names it as @FILE:other/asioprobe-testdriver.dll@.
OTHER_DRIVER_DIR = 'other'
# When the copies of the other build's test driver that a case puts below
# drive C: (other_driver_files) were last changed, as seconds since 1970 and
# as the log writes it: a time no file of the case has otherwise.
OTHER_DRIVER_COPY_TIME = 981173106
OTHER_DRIVER_COPY_MODIFIED = '2001-02-03T04:05:06Z'
# What the terminal received in a console case, in the case directory.
CONSOLE_RECORD = 'console.raw'


class WineUnavailable(RuntimeError):
    pass


class WineTarget:
    name = 'windows'

    def __init__(self, asioprobe, testdriver, timeout=60, bits=64, other_testdriver=None,
                 other_asioprobe=None):
        self.asioprobe = os.path.abspath(asioprobe)
        # The other bitness's executable, beside this one as the tool looks
        # for it; a case with `alone` runs a copy of this one without it.
        self.other_asioprobe = other_asioprobe and os.path.abspath(other_asioprobe)
        self.alone_exe = None
        self.testdriver = os.path.abspath(testdriver)
        self.timeout = timeout
        # The build under test reads the view of its own bitness.
        self.bits = bits
        self.other_bits = 32 if bits == 64 else 64
        self.loader = WINE if bits == 64 else WINE32
        self.other_testdriver = other_testdriver and os.path.abspath(other_testdriver)
        self.root = None
        self.prefix = None
        self.case_root = None
        self.fresh_keys = set()
        self.added_keys = {64: [], 32: []}

    # The prefix -----------------------------------------------------------

    def environment(self, extra=None):
        # The test driver looks beside itself with no ASIOPROBE_TESTDRIVER_DIR,
        # and nothing here needs a display.
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(('ASIOPROBE_', 'WINE'))
               and k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
        env.update(WINEPREFIX=self.prefix, WINEDEBUG='-all', LC_ALL='C.UTF-8',
                   # No Mono or Gecko to offer: nothing here needs them.
                   WINEDLLOVERRIDES='mscoree,mshtml=')
        env.update(extra or {})
        return env

    def start(self):
        if not os.access(WINE, os.X_OK):
            raise WineUnavailable(f'{WINE} is missing (package wine64)')
        # Both builds' cases fill the 32-bit view, which takes a 32-bit reg.exe.
        if not os.access(WINE32, os.X_OK):
            raise WineUnavailable(f'{WINE32} is missing (package wine32:i386): '
                                  'Wine cannot run 32-bit programs')
        self.root = tempfile.mkdtemp(prefix='asioprobe-wine-')
        self.prefix = os.path.join(self.root, 'prefix')
        # The wineserver that a command starts inherits its output: given
        # pipes, every run would last until that server quits. So output
        # goes to files, and the server of the test run is started apart.
        log = os.path.join(self.root, 'wineboot.log')
        try:
            with open(log, 'wb') as out:
                boot = subprocess.run([WINE, 'wineboot', '-i'], env=self.environment(),
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                      timeout=300)
            # The registry is on disk once the server has gone; killed, it
            # still saves it, sooner than when left to time out.
            subprocess.run([WINESERVER, '-k'], env=self.environment(), timeout=60)
            subprocess.run([WINESERVER, '-w'], env=self.environment(), timeout=60)
        except subprocess.TimeoutExpired as error:
            raise WineUnavailable(f'{error.cmd} did not finish within {error.timeout} s')
        system32 = os.path.join(self.prefix, 'drive_c', 'windows', 'system32')
        system_reg = os.path.join(self.prefix, 'system.reg')
        if boot.returncode != 0 or not os.path.isdir(system32) or not os.path.isfile(system_reg):
            with open(log, encoding='utf-8', errors='replace') as f:
                raise WineUnavailable(f'wineboot failed (exit {boot.returncode}):\n' + f.read())
        self.fresh_keys = read_key_names(system_reg)
        if 'software\\classes\\clsid' not in self.fresh_keys:
            raise WineUnavailable('the new prefix has no HKEY_CLASSES_ROOT\\CLSID')
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        subprocess.run([WINESERVER, '-p'], env=self.environment(), timeout=60, **quiet)
        # Wine's own services start with the first program.
        warm = subprocess.run([WINE, 'cmd', '/c', 'exit'], env=self.environment(),
                              timeout=120, **quiet)
        if warm.returncode != 0:
            raise WineUnavailable(f'wine64 cmd /c exit failed (exit {warm.returncode})')
        syswow64 = os.path.join(self.prefix, 'drive_c', 'windows', 'syswow64')
        if not os.path.isdir(syswow64):
            raise WineUnavailable('the prefix has no C:\\windows\\syswow64: '
                                  'Wine cannot run 32-bit programs (package wine32:i386)')
        warm = subprocess.run([WINE32, 'C:\\windows\\syswow64\\cmd.exe', '/c', 'exit'],
                              env=self.environment(), timeout=120, **quiet)
        if warm.returncode != 0:
            raise WineUnavailable('Wine cannot run 32-bit programs: '
                                  f'syswow64\\cmd.exe /c exit failed (exit {warm.returncode})')
        self.case_root = os.path.join(self.prefix, 'drive_c', TESTS_DIR)
        os.makedirs(self.case_root)
        self.exe = 'C:\\asioprobe\\' + os.path.basename(self.asioprobe)
        os.makedirs(os.path.join(self.prefix, 'drive_c', 'asioprobe'))
        shutil.copy(self.asioprobe, self.host_path(self.exe))
        if self.other_asioprobe:
            shutil.copy(self.other_asioprobe, os.path.join(self.prefix, 'drive_c', 'asioprobe'))
        self.alone_exe = 'C:\\asioprobe-alone\\' + os.path.basename(self.asioprobe)
        os.makedirs(os.path.join(self.prefix, 'drive_c', 'asioprobe-alone'))
        shutil.copy(self.asioprobe, self.host_path(self.alone_exe))

    def stop(self):
        if self.prefix:
            subprocess.run([WINESERVER, '-k'], env=self.environment(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run([WINESERVER, '-w'], env=self.environment(), timeout=60)
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)

    def windows_path(self, host_path):
        relative = os.path.relpath(host_path, os.path.join(self.prefix, 'drive_c'))
        return 'C:\\' + relative.replace('/', '\\')

    def host_path(self, windows_path):
        assert windows_path[:3].upper() == 'C:\\', windows_path
        return os.path.join(self.prefix, 'drive_c', *windows_path[3:].split('\\'))

    # The harness's interface ----------------------------------------------

    def path(self, case_dir, kind, arg):
        if kind == 'DIR':
            return self.windows_path(case_dir)
        if kind == 'DRIVER':
            return self.windows_path(os.path.join(case_dir, arg or os.path.basename(self.testdriver)))
        if kind == 'SYSDIR':
            return 'C:\\windows'
        return self.windows_path(os.path.join(case_dir, arg))

    def run(self, case, case_dir, registry_file, env):
        shutil.copy(self.testdriver, case_dir)
        problem = self.copy_other_driver(case_dir)
        other_text = getattr(case, 'other_view_text', None)
        if other_text is not None or self.added_keys[self.other_bits]:
            problem = problem or self.import_registry(
                case_dir, other_text and substitute(other_text, self, case_dir, escape=True),
                self.other_bits)
        problem = problem or self.import_registry(case_dir, registry_file and read(registry_file),
                                                  self.bits)
        if problem:
            return b'', problem.encode('utf-8'), -1
        created = []
        try:
            for name in case.drive_c_files:
                path = os.path.join(self.prefix, 'drive_c', name)
                # Removed after the case: never one of Wine's own files.
                if os.path.lexists(path):
                    return b'', f'C:/{name} is in the prefix already'.encode(), -1
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'wb') as f:
                    f.write(b'not a driver\n')
                created.append(path)
            for name in getattr(case, 'other_driver_files', []):
                path = os.path.join(self.prefix, 'drive_c', name)
                if os.path.lexists(path):
                    return b'', f'C:/{name} is in the prefix already'.encode(), -1
                os.makedirs(os.path.dirname(path), exist_ok=True)
                shutil.copy(self.other_testdriver, path)
                created.append(path)
                os.utime(path, (OTHER_DRIVER_COPY_TIME, OTHER_DRIVER_COPY_TIME))
            if getattr(case, 'console', False):
                return self.run_on_console(case, case_dir, env)
            return self.run_redirected(case, case_dir, env)
        finally:
            for path in created:
                os.remove(path)

    # Running --------------------------------------------------------------

    def run_redirected(self, case, case_dir, env):
        result = self.run_redirected_once(case, case_dir, env)
        # Seen once in a few thousand runs on a loaded two-core machine: the
        # loader gives up with status 1 before the program says anything.
        # asioprobe itself never ends with 1, so that run is Wine's, not ours.
        if result == (b'', b'', 1):
            result = self.run_redirected_once(case, case_dir, env)
        return result

    def run_redirected_once(self, case, case_dir, env):
        out_path = os.path.join(case_dir, 'stdout')
        # A pipe case's output is kept in the same file once it has come.
        pipe = getattr(case, 'pipe', False)
        # The test driver's "stdout=" is this file's size: the report's own,
        # apart from the standard output that drivers see.
        if not pipe and not case.stdout_to:
            env = dict({'ASIOPROBE_TESTDRIVER_REPORT': self.windows_path(out_path)}, **env)
        # Wine hands the Unix descriptor on as the program's standard
        # output: a write to /dev/full or to a pipe without a reader fails
        # in the program as it would on Windows.
        out, reader_thread = open_stdout(case, out_path)
        try:
            with out:
                exe = self.alone_exe if getattr(case, 'alone', False) else self.exe
                result = subprocess.run([self.loader, exe] + case.args,
                                        env=self.environment(env),
                                        cwd=case_dir, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE if pipe else out,
                                        stderr=subprocess.PIPE, timeout=self.timeout)
                if pipe:
                    out.write(result.stdout)
        except subprocess.TimeoutExpired:
            return b'', f'timed out after {self.timeout} s'.encode(), -1
        finally:
            if reader_thread:
                reader_thread.join()
        with open(os.path.join(case_dir, 'stderr'), 'wb') as err:
            err.write(result.stderr)
        if case.stdout_to:
            return b'', unix_lines(result.stderr), result.returncode
        with open(out_path, 'rb') as out:
            raw_out = out.read()
        return unix_lines(raw_out), unix_lines(result.stderr), result.returncode

    def run_on_console(self, case, case_dir, env):
        """Standard input, output and error all on the console; what the
        terminal shows comes back as standard output, time stamps masked."""
        command = shlex.join([self.loader, self.exe] + case.args)
        try:
            result = subprocess.run(['script', '-qefc', command, '/dev/null'],
                                    env=self.environment(dict(env, TERM='xterm')),
                                    cwd=case_dir, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=self.timeout)
        except subprocess.TimeoutExpired:
            return b'', f'timed out after {self.timeout} s'.encode(), -1
        except FileNotFoundError:
            return b'', b'no "script" to make a terminal with (package bsdutils)', -1
        # Kept for the checks of what was drawn and then erased.
        with open(os.path.join(case_dir, CONSOLE_RECORD), 'wb') as f:
            f.write(result.stdout)
        try:
            screen = console_screen.render(result.stdout.decode('utf-8'))
        except (UnicodeDecodeError, console_screen.UnknownSequence) as error:
            return result.stdout, f'cannot read the console: {error}'.encode(), result.returncode
        return TIMESTAMP.sub('@T ', screen).encode('utf-8'), result.stderr, result.returncode

    # The registry ---------------------------------------------------------

    def copy_other_driver(self, case_dir):
        """The other build's test driver, with the case's scripts beside it,
        for the cases that name it in the other view; a text saying what went
        wrong, or None."""
        other_dir = os.path.join(case_dir, OTHER_DRIVER_DIR)
        if not self.other_testdriver:
            if os.path.isdir(other_dir):
                return f'the case needs the {self.other_bits}-bit test driver (--other-testdriver)'
            return None
        os.makedirs(other_dir, exist_ok=True)
        shutil.copy(self.other_testdriver, other_dir)
        for name in os.listdir(case_dir):
            if name.endswith('.script'):
                shutil.copy(os.path.join(case_dir, name), other_dir)
        return None

    def import_registry(self, case_dir, text, bits):
        """Deletes what the previous case added to the view of `bits`, then
        imports this case's fixture text there; a text saying what went
        wrong, or None."""
        body = ''
        if text:
            header, _, body = text.partition('\n')
            if header.strip() != HEADER:
                return f'a fixture for reg import begins with "{HEADER}", not {header!r}'
        # Always, so that a case without a driver key sees none.
        removed = ['HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO'] + self.added_keys[bits]
        sections = ''.join(f'[-{key}]\n\n' for key in dict.fromkeys(removed))
        try:
            added = self.new_keys(body, bits)
        except ValueError as error:
            return str(error)
        import_file = os.path.join(case_dir, f'import{bits}.reg')
        with open(import_file, 'wb') as f:
            # Wine reads hex(2) values right only from UTF-16LE files.
            content = HEADER + '\n\n' + sections + body
            f.write(b'\xff\xfe' + content.replace('\r\n', '\n').replace('\n', '\r\n')
                    .encode('utf-16-le'))
        # Wine now and then fails to start reg.exe ("ShellExecuteEx failed:
        # Internal error") and starts it at the next try; the import deletes
        # before it adds, so a second one does no harm.
        for _ in range(3):
            result = subprocess.run(REG_IMPORT[bits] + [self.windows_path(import_file)],
                                    env=self.environment(), stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=self.timeout)
            if result.returncode == 0:
                break
        if result.returncode != 0:
            # Whatever got in goes with the next case's import.
            self.added_keys[bits] += added
            return 'reg import failed: ' + (result.stdout + result.stderr).decode('utf-8', 'replace')
        self.added_keys[bits] = added
        return None

    def new_keys(self, body, bits):
        """The topmost keys of the fixture that the fresh prefix lacks in the
        view of `bits`: the ones to delete after the case."""
        keys = []
        for deleting, root, path in SECTION.findall(body):
            # HKLM\SOFTWARE is the root of the 32-bit view of HKLM.
            top, _, rest = path.partition('\\')
            if (root + '\\' + top).upper() in ROOTS[bits]:
                root, path = (root + '\\' + top).upper(), rest
            if root not in ROOTS[bits] or deleting or not path:
                raise ValueError(f'cannot undo [{deleting}{root}\\{path}] after the case')
            names = path.split('\\')
            for depth in range(1, len(names) + 1):
                if (ROOTS[bits][root] + '\\'.join(names[:depth])).lower() not in self.fresh_keys:
                    keys.append(root + '\\' + '\\'.join(names[:depth]))
                    break
            else:
                raise ValueError(f'[{root}\\{path}] is in the fresh prefix: cannot undo its values')
        return keys


def read_key_names(system_reg):
    """Every key of a Wine registry file and all their ancestors, in lower
    case, with single backslashes."""
    keys = set()
    with open(system_reg, encoding='utf-8', errors='replace') as f:
        for line in f:
            if not line.startswith('['):
                continue
            name = line[1:line.index(']')].replace('\\\\', '\\').lower()
            names = name.split('\\')
            for depth in range(1, len(names) + 1):
                keys.add('\\'.join(names[:depth]))
    return keys


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def unix_lines(data):
    """CRLF line ends as LF; the raw streams stay in the case directory for
    cases_windows.consistent_line_ends."""
    return data.replace(b'\r\n', b'\n')
