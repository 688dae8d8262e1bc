"""Runs the real asioprobe binary on a table of cases and compares standard
output, standard error (timestamps masked) and the exit status exactly.

A case names a registry fixture (tests/fixtures/*.reg, a template), the
files that must exist for it, the test driver scripts it needs and what the
run must print. Templates and expectations share these placeholders:

  @DIR@           the case's own directory
  @FILE:name@     a file of that name in the case directory (created: it
                  exists, but is no driver)
  @MISSING:name@  the same path, never created
  @FIFO:name@     the same path, a FIFO (mkfifo) that nobody writes to
  @DRIVER@        the scripted test driver library
  @DRIVER:name@   a copy of it of that name in the case directory: a
                  driver library of its own, loaded apart from the first
  @SYSDIR@        the Windows directory (empty on Linux outside a prefix)
  @SIZE:name@     in expectations: the size of the file @FILE:name@ names,
                  or with DRIVER for a name, of the test driver's file
  @MTIME:name@    the same file's last change, ISO 8601 in UTC

In registry templates every placeholder stands inside a quoted string, so
its backslashes are escaped there. In expected standard error, "@T " stands
for the "HH:MM:SS: " time stamp of a log line.
"""

import concurrent.futures
import dataclasses
import glob
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fixtures')
PLACEHOLDER = re.compile(r'@(DIR|DRIVER(?::[^@]+)?|SYSDIR|FILE:[^@]+|FIFO:[^@]+|MISSING:[^@]+|SIZE:[^@]+|MTIME:[^@]+)@')
TIMESTAMP = re.compile(r'^\d\d:\d\d:\d\d: ', re.M)
# Long beside a driver's start-up and questioning, short beside a case's
# own time-out.
LATE_READER_SECONDS = 2


@dataclass
class Case:
    name: str
    args: List[str] = field(default_factory=list)
    registry: Optional[str] = None        # fixture template name, or None
    stdout: str = ''
    stderr: str = ''
    status: int = 0
    registry_text: Optional[str] = None   # or the template itself
    env: Dict[str, str] = field(default_factory=dict)
    scripts: Dict[str, str] = field(default_factory=dict)  # CLSID -> script
    # Extra checks on the run: f(run) -> error text or None.
    checks: List[Callable[['Run'], Optional[str]]] = field(default_factory=list)
    platforms: tuple = ('linux', 'windows')
    # Linux only: the registry is the system.reg of a Wine prefix made for
    # the case (WINEPREFIX, no ASIOPROBE_REGISTRY), with these files below
    # its drive_c, which dosdevices/c: leads to.
    wine_prefix: bool = False
    # With wine_prefix: the prefix's system.reg is named by
    # ASIOPROBE_REGISTRY instead of WINEPREFIX.
    registry_named: bool = False
    drive_c_files: List[str] = field(default_factory=list)
    # False when `stdout` is not what the run prints but what its checks
    # read as run.expected_stdout (the text report that a --json run of the
    # case is checked against).
    compare_stdout: bool = True
    # Why the case has no --isolate form in with_isolate_column, if it has
    # none.
    not_isolated: Optional[str] = None
    # What the --isolate form passes after --isolate: a longer --timeout for
    # a case whose child says so much that a slowed tool (valgrind) cannot
    # read it all within the default deadline.
    isolate_args: List[str] = field(default_factory=list)
    # Linux only: run a copy of the binary in the case directory, which the
    # case may remove while it runs.
    own_binary: bool = False
    # Standard output is '/dev/full', a 'closed pipe' (its reader gone) or
    # a pipe whose reader goes after the 'first line' (as `| head -1`)
    # instead of a file; what it got is then ''. Linux only: a 'late
    # reader' pipe is read only after LATE_READER_SECONDS, so that a report
    # larger than the pipe holds keeps the tool waiting; what it got is the
    # run's standard output.
    stdout_to: Optional[str] = None
    # Linux only: the registry comes from a pipe, as a shell's
    # ASIOPROBE_REGISTRY=<(cat export.reg) gives it, readable once.
    registry_pipe: bool = False
    # Linux only: the process's address space is limited to this many MB
    # (RLIMIT_AS), unless a wrapper or a sanitizer, which reserve far more
    # for themselves, is in the way.
    address_space_mb: Optional[int] = None
    # Why the case needs the binary at its own speed, if it does: a case that
    # times a driver's thread against the tool's calls is left out of a run
    # under a wrapper (valgrind), which slows the tool but not the clock.
    unwrapped_only: Optional[str] = None


@dataclass
class Run:
    case: Case
    dir: str
    stdout: str
    stderr: str
    status: int
    seconds: float = 0.0
    # The case's expectations, placeholders substituted.
    expected_stdout: str = ''
    expected_stderr: str = ''

    def trace(self, clsid: str) -> List[str]:
        path = os.path.join(self.dir, clsid.upper() + '.trace')
        if not os.path.exists(path):
            return []
        with open(path, encoding='utf-8', errors='replace') as f:
            return f.read().splitlines()


class LinuxTarget:
    """Runs the native build with the registry file named by
    ASIOPROBE_REGISTRY and the test driver as a shared library."""

    name = 'linux'

    def __init__(self, asioprobe, testdriver, wrapper=None, timeout=60):
        self.asioprobe = os.path.abspath(asioprobe)
        self.testdriver = os.path.abspath(testdriver)
        # A command put before the binary (valgrind, say); "@DIR@" in it is
        # the case's directory, where it should write its logs (*.log),
        # since its standard error would spoil the comparison.
        self.wrapper = shlex.split(wrapper) if wrapper else []
        self.timeout = timeout
        with open(self.asioprobe, 'rb') as f:
            self.sanitized = b'__asan_init' in f.read()

    def path(self, case_dir, kind, arg):
        if kind == 'DIR':
            return case_dir
        if kind == 'DRIVER' and not arg:
            return self.testdriver
        if kind == 'SYSDIR':
            return ''
        return os.path.join(case_dir, arg)

    def run(self, case, case_dir, registry_file, env):
        full_env = dict(os.environ)
        for var in ('ASIOPROBE_REGISTRY', 'WINEPREFIX', 'ASIOPROBE_TESTDRIVER_DIR'):
            full_env.pop(var, None)
        full_env['HOME'] = case_dir  # no ~/.wine of the machine's user
        if case.wine_prefix:
            prefix = os.path.join(case_dir, 'prefix')
            os.makedirs(os.path.join(prefix, 'dosdevices'))
            os.symlink('../drive_c', os.path.join(prefix, 'dosdevices', 'c:'))
            for name in case.drive_c_files:
                path = os.path.join(prefix, 'drive_c', name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'wb') as f:
                    f.write(b'MZ not a real DLL\n')
            if registry_file:
                os.rename(registry_file, os.path.join(prefix, 'system.reg'))
            if case.registry_named:
                full_env['ASIOPROBE_REGISTRY'] = os.path.join(prefix, 'system.reg')
            else:
                full_env['WINEPREFIX'] = prefix
        elif registry_file and not case.registry_pipe:
            full_env['ASIOPROBE_REGISTRY'] = registry_file
        full_env['ASIOPROBE_TESTDRIVER_DIR'] = case_dir
        full_env.setdefault('LC_ALL', 'C')
        full_env.update(env)
        # Standard output goes to a file, as when a user redirects it: the
        # test driver can then tell how much had been written when it was
        # called.
        out_path = os.path.join(case_dir, 'stdout')
        # The test driver's "stdout=" is this file's size: the report's own,
        # apart from the standard output that drivers see.
        if not case.stdout_to:
            full_env.setdefault('ASIOPROBE_TESTDRIVER_REPORT', out_path)
        binary = self.asioprobe
        if case.own_binary:
            binary = os.path.join(case_dir, 'asioprobe')
            shutil.copy(self.asioprobe, binary)
        late_output = []
        out, reader_thread = open_stdout(case, out_path, late_output)
        with out:
            prefix = [part.replace('@DIR@', case_dir) for part in self.wrapper]
            if case.registry_pipe:
                prefix = ['bash', '-c', 'ASIOPROBE_REGISTRY=<(cat "$0") exec "$@"',
                          registry_file] + prefix
            # In the case directory, so that a crashing case's core file
            # (or valgrind's vgcore) goes with it.
            limit = None
            if case.address_space_mb and not self.wrapper and not self.sanitized:
                size = case.address_space_mb << 20

                def limit():
                    resource.setrlimit(resource.RLIMIT_AS, (size, size))
            result = subprocess.run(prefix + [binary] + case.args, env=full_env,
                                    cwd=case_dir, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.PIPE, timeout=self.timeout,
                                    preexec_fn=limit)
        if reader_thread:
            reader_thread.join()
        if case.stdout_to == 'late reader':
            return b''.join(late_output), result.stderr, result.returncode
        if case.stdout_to:
            return b'', result.stderr, result.returncode
        with open(out_path, 'rb') as out:
            return out.read(), result.stderr, result.returncode


def open_stdout(case, out_path, late_output=None):
    """The case's standard output as a file object to hand to the run, and
    the thread that reads its pipe, if any, to join after the run; a late
    reader appends what it read to `late_output`."""
    if case.stdout_to == 'closed pipe':
        reader, writer = os.pipe()
        os.close(reader)
        return os.fdopen(writer, 'wb'), None
    if case.stdout_to == 'late reader':
        reader, writer = os.pipe()

        def read_late(fd=reader):
            time.sleep(LATE_READER_SECONDS)
            with os.fdopen(fd, 'rb') as pipe:
                late_output.append(pipe.read())
        reader_thread = threading.Thread(target=read_late)
        reader_thread.start()
        return os.fdopen(writer, 'wb'), reader_thread
    if case.stdout_to == 'first line':
        reader, writer = os.pipe()

        def read_first_line(fd=reader):
            with os.fdopen(fd, 'rb') as pipe:
                pipe.readline()
        reader_thread = threading.Thread(target=read_first_line)
        reader_thread.start()
        return os.fdopen(writer, 'wb'), reader_thread
    return open(case.stdout_to or out_path, 'wb'), None


def file_fact(target, case_dir, kind, arg):
    """What @SIZE:arg@ or @MTIME:arg@ stands for, read from the host's side
    of the file."""
    shown = target.path(case_dir, 'DRIVER', '') if arg == 'DRIVER' else \
        target.path(case_dir, 'FILE', arg)
    status = os.stat(target.host_path(shown) if hasattr(target, 'host_path') else shown)
    if kind == 'SIZE':
        return str(status.st_size)
    return time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(status.st_mtime))


def substitute(text, target, case_dir, escape):
    def replace(match):
        kind, _, arg = match.group(1).partition(':')
        if kind in ('SIZE', 'MTIME'):
            return file_fact(target, case_dir, kind, arg)
        value = target.path(case_dir, kind, arg)
        return value.replace('\\', '\\\\') if escape else value
    return PLACEHOLDER.sub(replace, text)


def prepare(case, target, case_dir):
    """Writes the case's files and registry; returns the registry file."""
    template = case.registry_text
    if case.registry:
        with open(os.path.join(FIXTURES, case.registry), encoding='utf-8') as f:
            template = f.read()
    used = ''.join([template or '', case.stdout, case.stderr])
    for match in PLACEHOLDER.finditer(used):
        kind, _, arg = match.group(1).partition(':')
        if kind == 'FILE':
            # Created through the host's view of the case directory; the
            # target's path() is how the binary under test names it.
            path = os.path.join(case_dir, arg)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as f:
                f.write(b'not a driver\n')
        elif kind == 'FIFO' and not os.path.exists(os.path.join(case_dir, arg)):
            os.mkfifo(os.path.join(case_dir, arg))
        elif kind == 'DRIVER' and arg and not os.path.exists(os.path.join(case_dir, arg)):
            shutil.copy(target.testdriver, os.path.join(case_dir, arg))
    for clsid, script in case.scripts.items():
        with open(os.path.join(case_dir, clsid.upper() + '.script'), 'w',
                  encoding='utf-8') as f:
            f.write(script)
    if template is None:
        return None
    registry_file = os.path.join(case_dir, 'registry.reg')
    with open(registry_file, 'w', encoding='utf-8') as f:
        f.write(substitute(template, target, case_dir, escape=True))
    return registry_file


def decode(data):
    return data.decode('utf-8', errors='backslashreplace')


def compare(label, expected, actual):
    if expected == actual:
        return None
    lines = [f'{label} differs:', '--- expected', expected, '--- actual', actual]
    return '\n'.join(lines)


def run_case(case, target, keep=False):
    # A target may need the case directories where its system sees them
    # (Wine: below the prefix's drive C:).
    case_dir = tempfile.mkdtemp(prefix='asioprobe-e2e-', dir=getattr(target, 'case_root', None))
    try:
        registry_file = prepare(case, target, case_dir)
        started = time.monotonic()
        out, err, status = target.run(case, case_dir, registry_file, case.env)
        seconds = time.monotonic() - started
        stdout, stderr = decode(out), decode(err)
        masked = TIMESTAMP.sub('@T ', stderr)
        expected_stdout = substitute(case.stdout, target, case_dir, False)
        expected_stderr = substitute(case.stderr, target, case_dir, False)
        run = Run(case, case_dir, stdout, stderr, status, seconds, expected_stdout,
                  expected_stderr)
        problems = []
        if re.search(r'assert.*failed', stderr, re.I):
            problems.append('an assertion failed:\n' + stderr)
        compared = [('standard error', expected_stderr, masked)]
        if case.compare_stdout:
            compared.insert(0, ('standard output', expected_stdout, stdout))
        for label, expected, actual in compared:
            problem = compare(label, expected, actual)
            if problem:
                problems.append(problem)
        if status != case.status:
            problems.append(f'exit status {status}, expected {case.status}')
        for check in case.checks:
            problem = check(run)
            if problem:
                problems.append(problem)
        if problems:
            for log in sorted(glob.glob(os.path.join(case_dir, '*.log'))):
                with open(log, encoding='utf-8', errors='replace') as f:
                    problems.append(f'{os.path.basename(log)}:\n' + f.read())
        return problems
    finally:
        if not keep:
            shutil.rmtree(case_dir, ignore_errors=True)


ISOLATE = ' [--isolate]'


class TargetWrapper:
    """A target that runs the cases of one kind its own way (its run) and
    is the wrapped target in everything else."""

    def __init__(self, target):
        self.target = target

    def __getattr__(self, name):
        return getattr(self.target, name)


def with_isolate_column(cases):
    """Each case, followed by the same case with --isolate in front of its
    arguments and the same expectations: for drivers that behave, a run
    with each driver in a process of its own reports byte for byte what a
    run without it does. A case that cannot have that form says why in
    not_isolated; one that needs more than --isolate names it in
    isolate_args."""
    column = []
    for case in cases:
        column.append(case)
        if case.not_isolated is None:
            column.append(dataclasses.replace(case, name=case.name + ISOLATE,
                                              args=['--isolate'] + case.isolate_args
                                              + case.args))
    return column


def run_all(cases, target, only=None, jobs=1):
    """Runs the cases, `jobs` at a time (each in its own directory), and
    reports them in table order."""
    chosen = [case for case in cases
              if target.name in case.platforms and not (only and not re.search(only, case.name))]
    failed = 0
    passed = 0
    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        for case, problems in zip(chosen, pool.map(lambda c: run_case(c, target), chosen)):
            if problems:
                failed += 1
                print(f'FAIL {case.name}')
                for problem in problems:
                    print('  ' + problem.replace('\n', '\n  '))
            else:
                passed += 1
                print(f'ok   {case.name}')
    print(f'{passed} passed, {failed} failed')
    return failed == 0 and passed > 0
