"""--stream with --view=all under Wine, both executables side by side: the
other view's driver is streamed by the other executable, with or without
--isolate, and each block holds its own driver's stream lines.

Each bitness's test driver keeps its trace beside itself, so a trace in the
case's other/ directory was written by a process of the other bitness, and
one in the case directory by a process of this one."""

import json
import os
import types

from cases_detail import SAMPLE, SECOND, SAMPLE_DETAILS, SAMPLE_SCRIPT, drivers_registry, listed
from cases_isolation import OtherBitnessCase
from cases_listing import SEP
from cases_stream import normal, undone_and_silent, near, line_problem
from cases_views import OTHER_DRIVER, by_other_driver, in_view
from wine_target import OTHER_DRIVER_DIR

SEP_LINE = SEP.rstrip('\n')


def blocks_with_streams(streams):
    """Standard output is the case's own with the stream's lines of each
    driver (`streams`, one list a block, in the report's order) before
    that block's separator, and every other line as the case gives it."""
    def check(run):
        expected = run.expected_stdout.split('\n')
        out = run.stdout.split('\n')
        template, pending, first = [], list(streams), True
        for text in expected:
            if text == SEP_LINE:
                if not first and pending:
                    template += pending.pop(0)
                first = False
            template.append(text)
        if len(out) != len(template):
            return f'{len(out)} lines, expected {len(template)}:\n{run.stdout}'
        for got, want in zip(out, template):
            if isinstance(want, str):
                if got != want:
                    return f'{got!r}, expected {want!r}:\n{run.stdout}'
                continue
            problem = line_problem(got, want, run.stdout)
            if problem:
                return problem
        return None
    return check


def block_of(run, name):
    """The block of the driver called `name`, up to its separator."""
    start = run.stdout.index(f'Name: {name}\n')
    return run.stdout[start:run.stdout.index(SEP, start)]


def streamed_by_own_bitness(clsid, name, other, text=True):
    """The driver's trace is in the directory of its own bitness's test
    driver, and holds a stream made and undone (cases_stream.undone_and_silent);
    with a `text` report its callbacks are those its block reports."""
    def check(run):
        directory = os.path.join(run.dir, OTHER_DRIVER_DIR) if other else run.dir
        path = os.path.join(directory, clsid.upper() + '.trace')
        if not os.path.exists(path):
            return f'{clsid}: no trace in {directory}'
        with open(path, encoding='utf-8', errors='replace') as f:
            trace = f.read().splitlines()
        if not any(line.startswith('start -> 0') for line in trace):
            return f'{clsid}: never started:\n' + '\n'.join(trace)
        block = types.SimpleNamespace(stdout=block_of(run, name) if text else '',
                                      trace=lambda _: trace)
        return undone_and_silent(clsid)(block)
    return check


def both_streamed(run):
    """Each driver of the document has a stream of its own that went well."""
    drivers = json.loads(run.stdout)['drivers']
    for driver in drivers:
        stream = driver.get('stream')
        if not stream or stream['failed'] or \
                not near(stream['callbacks']['count'], 187.5, 'callbacks'):
            return f'{driver["name"]} (view {driver.get("view")}): stream {stream}'
    return None if len(drivers) == 2 else f'{len(drivers)} drivers'


def trace_checks(bits, text):
    other = 32 if bits == 64 else 64
    return [streamed_by_own_bitness(SAMPLE, f'Device {bits}', other=False, text=text),
            streamed_by_own_bitness(SECOND, f'Device {other}', other=True, text=text)]


def cases_of(bits):
    other = 32 if bits == 64 else 64
    own_name, other_name = f'Device {bits}', f'Device {other}'
    blocks = {bits: in_view(listed(own_name, SAMPLE), bits),
              other: in_view(f'Name: {other_name}\nCLSID: {SECOND}\nPath: {OTHER_DRIVER}\n', other)}
    checks = [blocks_with_streams([normal(), normal()])] + trace_checks(bits, text=True)
    return [OtherBitnessCase(
        f'stream: each driver streamed by its own bitness{form}',
        ['--view=all', '--stream=1', '-l', '2'] + extra,
        registry_text=drivers_registry((own_name, SAMPLE)),
        other_view_text=by_other_driver(drivers_registry((other_name, SECOND))),
        scripts={SAMPLE: SAMPLE_SCRIPT, SECOND: SAMPLE_SCRIPT},
        stdout='Found 2 ASIO driver(s).\n' + SEP +
        ''.join(blocks[view] + SAMPLE_DETAILS + SEP for view in (64, 32)),
        compare_stdout=False, checks=checks, platforms=('windows',),
        not_isolated='both forms are in the table')
        for form, extra in (('', []), (' [--isolate]', ['--isolate']))]


OTHER_BITNESS = {64: cases_of(64), 32: cases_of(32)}
# The checks of their --json runs, for the build of each bitness.
JSON_CHECKS = {bits: {case.name: [both_streamed] + trace_checks(bits, text=False)
                      for case in OTHER_BITNESS[bits]} for bits in (64, 32)}
