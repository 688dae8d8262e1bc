"""The stream cases of scripts/bench: asioprobe --stream on the test driver
at 48 kHz in buffers of 64 samples (750 callbacks a second), with 2 inputs
and 2 outputs and with 64 and 64.

The time the host spends inside one callback is the test driver's own
figure: its thread reads the steady clock just before it calls the host and
just after the host returns, and its trace gives the median, the 99th
percentile and the longest of a run (`disposeBuffers` line). The same
stream with a host whose callbacks return at once (bench-stream-floor)
shows what the driver's measurement and call cost by themselves. The
callbacks asioprobe counts are set against the driver's count of those it
made."""

import os
import re
import statistics
import subprocess

from benchdata import reg_string, write_reg
from benchtime import log

RATE = 48000
BUFFER = 64
SHAPES = [2, 64]
SECONDS = 5

DISPOSE = re.compile(r'^disposeBuffers -> \S+ made=(\d+) host_us p50=([\d.]+) p99=([\d.]+) max=([\d.]+)$',
                     re.M)
CALLBACKS = re.compile(r'^Callbacks: (\d+) of \d+ expected \(.*?\), period .*?, after stop (\d+)'
                       r'(?:, after disposeBuffers (\d+))?', re.M)


def driver_clsid(channels):
    return '{5B000000-0000-4000-8000-%012d}' % channels


def make_drivers(work, library):
    """A registry and a test driver script for each shape."""
    drivers = {}
    for channels in SHAPES:
        folder = os.path.join(work, 'stream-%d' % channels)
        os.makedirs(folder)
        clsid = driver_clsid(channels)
        name = 'Stream %d x %d' % (channels, channels)
        registry = os.path.join(folder, 'drivers.reg')
        write_reg(registry, ['[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\%s]' % name,
                             '"CLSID"=' + reg_string(clsid), '',
                             '[HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32]' % clsid,
                             '@=' + reg_string(library), ''])
        with open(os.path.join(folder, clsid + '.script'), 'w') as script:
            script.write('channels %d %d\nbufferSize %d %d %d -1\nsampleRate %d\n'
                         % (channels, channels, BUFFER, BUFFER, BUFFER, RATE))
        drivers[channels] = {'clsid': clsid, 'dir': folder, 'registry': registry,
                             'trace': os.path.join(folder, clsid + '.trace')}
    return drivers


def driver_figures(driver):
    """The driver's count and its host times of the run, from the trace
    (removed after, so that each run has its own)."""
    with open(driver['trace']) as trace:
        found = DISPOSE.findall(trace.read())
    os.remove(driver['trace'])
    if not found:
        raise RuntimeError('the test driver\'s trace has no times: ' + driver['trace'])
    made, p50, p99, longest = found[-1]
    return {'made': int(made), 'p50': float(p50), 'p99': float(p99), 'max': float(longest)}


def run_probe(asioprobe, driver):
    env = dict(os.environ, ASIOPROBE_REGISTRY=driver['registry'], ASIOPROBE_TESTDRIVER_DIR=driver['dir'])
    result = subprocess.run([asioprobe, '--stream=%d' % SECONDS], env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True)
    if result.returncode != 0 or result.stderr:
        raise RuntimeError('asioprobe --stream failed (status %d): %s'
                           % (result.returncode, result.stderr.strip()))
    found = CALLBACKS.search(result.stdout)
    if not found:
        raise RuntimeError('asioprobe --stream printed no callbacks line:\n' + result.stdout)
    figures = driver_figures(driver)
    figures['counted'] = sum(int(n or 0) for n in found.groups())
    return figures


def run_floor(floor, library, driver):
    env = dict(os.environ, ASIOPROBE_TESTDRIVER_DIR=driver['dir'])
    subprocess.run([floor, driver['clsid'], library, str(SECONDS)], env=env, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return driver_figures(driver)


def summary(runs):
    """The median of the runs' medians and 99th percentiles, the longest of
    all."""
    return {'p50': statistics.median(r['p50'] for r in runs),
            'p99': statistics.median(r['p99'] for r in runs),
            'max': max(r['max'] for r in runs)}


def measure(binaries, work, runs):
    """Each shape `runs` times under asioprobe and under the floor, round
    robin."""
    library = binaries['testdriver']
    drivers = make_drivers(work, library)
    probe = {channels: [] for channels in SHAPES}
    floor = {channels: [] for channels in SHAPES}
    log('timing --stream=%d at %d Hz, buffer %d, %s channels: %d runs each'
        % (SECONDS, RATE, BUFFER, ' and '.join(str(c) for c in SHAPES), runs))
    for _ in range(runs):
        for channels in SHAPES:
            probe[channels].append(run_probe(binaries['asioprobe'], drivers[channels]))
            floor[channels].append(run_floor(binaries['stream-floor'], library, drivers[channels]))
    return {'seconds': SECONDS, 'rate': RATE, 'buffer': BUFFER, 'runs': runs,
            'shapes': {channels: {'probe': probe[channels], 'floor': floor[channels],
                                  'time': summary(probe[channels]),
                                  'floor_time': summary(floor[channels])}
                       for channels in SHAPES}}
