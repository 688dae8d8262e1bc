"""Timing for scripts/bench: programs run round robin, so that a change in
the machine's load falls on all of them alike; each figure is the minimum
and the median of the runs; peak resident memory is the median of three
runs under /usr/bin/time -v. Also the Wine case: asioprobe.exe -l 1 against
Wine's own "reg query"."""

import os
import sys
import re
import shutil
import statistics
import subprocess
import tempfile
import time

from benchdata import driver_registry

WINE64 = '/usr/lib/wine/wine64'
WINESERVER = shutil.which('wineserver') or '/usr/lib/wine/wineserver'


def log(text):
    print('bench: ' + text, file=sys.stderr, flush=True)


def run(cmd, **kwargs):
    return subprocess.run(cmd, check=True, **kwargs)


class Program:
    def __init__(self, label, argv, env=None, before=None):
        self.label = label
        self.argv = argv
        self.env = dict(os.environ, **(env or {}))
        self.before = before        # called, untimed, before each run
        self.times = []
        self.rss_kb = None

    def spawn_once(self):
        if self.before:
            self.before()
        devnull = os.open(os.devnull, os.O_RDWR)
        try:
            start = time.perf_counter()
            pid = os.posix_spawn(self.argv[0], self.argv, self.env,
                                 file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 0),
                                               (os.POSIX_SPAWN_DUP2, devnull, 1),
                                               (os.POSIX_SPAWN_DUP2, devnull, 2)])
            _, status = os.waitpid(pid, 0)
            elapsed = time.perf_counter() - start
        finally:
            os.close(devnull)
        if os.waitstatus_to_exitcode(status) != 0:
            raise RuntimeError('%s failed (status %d): %s'
                               % (self.label, os.waitstatus_to_exitcode(status), ' '.join(self.argv)))
        return elapsed

    def output(self):
        """Standard output of one run, through a file: under Wine the
        prefix's services inherit a pipe and would hold it open."""
        if self.before:
            self.before()
        with tempfile.TemporaryFile() as out:
            subprocess.run(self.argv, env=self.env, check=True, stdin=subprocess.DEVNULL,
                           stdout=out, stderr=subprocess.DEVNULL)
            out.seek(0)
            return out.read()

    def measure_memory(self):
        samples = []
        for _ in range(3):
            if self.before:
                self.before()
            with tempfile.TemporaryFile(mode='w+') as err:
                result = subprocess.run(['/usr/bin/time', '-v'] + self.argv, env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=err)
                err.seek(0)
                found = re.search(r'Maximum resident set size \(kbytes\): (\d+)', err.read())
            if result.returncode != 0 or not found:
                raise RuntimeError('/usr/bin/time -v %s failed' % self.label)
            samples.append(int(found.group(1)))
        self.rss_kb = statistics.median(samples)

    @property
    def min(self):
        return min(self.times)

    @property
    def median(self):
        return statistics.median(self.times)


def measure(programs, runs, warmup=2):
    """Round robin: run i of every program before run i + 1 of any."""
    for _ in range(warmup):
        for program in programs:
            program.spawn_once()
    for _ in range(runs):
        for program in programs:
            program.times.append(program.spawn_once())
    for program in programs:
        program.measure_memory()


def wine_env(prefix):
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG='-all', WINEARCH='win64',
                WINEDLLOVERRIDES='mscoree,mshtml=', DISPLAY='')


def make_wine_prefix(work):
    """A fresh prefix made by wineboot; a copy of its system.reg, as it was
    made, is returned."""
    prefix = os.path.join(work, 'fresh-prefix')
    log('making a fresh Wine prefix (wineboot)')
    run([WINE64, 'wineboot', '--init'], env=wine_env(prefix), stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    run([WINESERVER, '-w'], env=wine_env(prefix))
    registry = os.path.join(work, 'fresh-prefix-system.reg')
    shutil.copy(os.path.join(prefix, 'system.reg'), registry)
    shutil.rmtree(prefix, ignore_errors=True)
    return registry


def wine_case(work, exe, runs, count):
    prefix = os.path.join(work, 'wineprefix')
    env = wine_env(prefix)
    log('making a Wine prefix (wineboot)')
    run([WINE64, 'wineboot', '--init'], env=env, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    # The DLLs where an installer puts them, below the prefix's C: drive.
    dlls = os.path.join(prefix, 'drive_c', 'BenchAudio')
    os.makedirs(dlls, exist_ok=True)
    for i in range(count):
        with open(os.path.join(dlls, 'driver%05d.dll' % i), 'wb') as out:
            out.write(b'MZ')
    registry = os.path.join(work, 'wine-drivers-%d.reg' % count)
    driver_registry(registry, count, lambda i: 'C:\\BenchAudio\\driver%05d.dll' % i)
    shutil.copy(exe, os.path.join(work, 'asioprobe.exe'))
    log('importing %d drivers (reg import)' % count)
    run([WINE64, 'reg', 'import', 'Z:' + registry.replace('/', '\\')], env=env,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run([WINESERVER, '-w'], env=env)
    # One server for every run, as on a desktop where Wine is already up.
    server = subprocess.Popen([WINESERVER, '-p', '-f'], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(0.5)
        probe = Program('asioprobe.exe -l 1',
                        [WINE64, os.path.join(work, 'asioprobe.exe'), '-l', '1'], env)
        query = Program('reg query /s', [WINE64, 'reg', 'query', 'HKLM\\Software\\ASIO', '/s'], env)
        listing = probe.output().decode('utf-8', 'replace')
        if 'Found %d ASIO driver(s).' % count not in listing:
            raise RuntimeError('asioprobe.exe did not list the %d drivers:\n%s'
                               % (count, listing[:2000]))
        queried = query.output().decode('utf-8', 'replace')
        if queried.count('CLSID') < count:
            raise RuntimeError('reg query did not list the drivers')
        log('timing under Wine: %d runs each' % runs)
        measure([query, probe], runs)
    finally:
        subprocess.run([WINESERVER, '-k'], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        shutil.rmtree(prefix, ignore_errors=True)
    return {'probe': probe, 'query': query}
