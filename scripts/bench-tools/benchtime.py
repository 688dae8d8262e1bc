"""Timing for scripts/bench: programs run round robin, so that a change in
the machine's load falls on all of them alike; each figure is the minimum
and the median of the runs; peak resident memory is the median of three
runs under /usr/bin/time -v. Also the fresh Wine prefix the bench reads."""

import os
import sys
import re
import shutil
import statistics
import subprocess
import tempfile
import time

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
