"""The report of scripts/bench: its tables, the targets and whether each is
met, as Markdown for docs/benchmarks.md, and the plot (gnuplot)."""

import os
import shutil
import subprocess

# Consecutive sizes: the cost may grow by the size ratio, times this for
# noise.
GROWTH_NOISE = 1.15

# The fresh-prefix bound guards against a slide back: a plain tree read
# eagerly costs 3.3-4.5x of bare start-up plus reading the file, which is
# accepted.
TARGETS = {'floor': 6.0, 'wine_prefix': 5.0, 'memory': 4.0}
SHAPES = {False: 'keys grouped by root', True: 'HKLM and HKCR keys alternating'}

# The stream: the host's time in one callback (99th percentile, median of
# the runs), and how far the callbacks counted may be from those due.
CALLBACK_P99_US = 20.0
CALLBACK_COUNT_SHARE = 0.03


def ms(seconds):
    return '%.1f' % (seconds * 1000)


def mb(kb):
    return '%.1f' % (kb / 1024)


def timed(program):
    return '%s (%s)' % (ms(program.min), ms(program.median))


def table(header, rows):
    lines = ['| ' + ' | '.join(header) + ' |',
             '|' + '|'.join(':---' if i == 0 else '---:' for i in range(len(header))) + '|']
    lines += ['| ' + ' | '.join(row) + ' |' for row in rows]
    return '\n'.join(lines)


def growth(sizes, cases, key):
    """Each consecutive pair: the size ratio against the time and memory
    ratios (minimum times)."""
    rows, ok = [], True
    for small, large in zip(sizes, sizes[1:]):
        a, b = cases[small][key], cases[large][key]
        size_ratio = large / small
        time_ratio = b.min / a.min
        rss_ratio = b.rss_kb / a.rss_kb
        good = time_ratio <= size_ratio * GROWTH_NOISE and rss_ratio <= size_ratio * GROWTH_NOISE
        ok = ok and good
        rows.append(['%d → %d' % (small, large), '%.0f' % size_ratio, '%.2f' % time_ratio,
                     '%.2f' % rss_ratio, 'yes' if good else '**no**'])
    return table(['size', 'size ×', 'time ×', 'memory ×', 'linear'], rows), ok


def own_cost(sizes, cases, key, bound, unit):
    """Time above the bound per driver or channel: flat when the cost is
    linear; "(noise)" under 2 ms or a tenth of the bound."""
    rows = []
    for size in sizes:
        floor = cases[size][bound]
        own = cases[size][key].min - floor.min
        noise = max(2e-3, 0.1 * floor.min)
        per = '(noise)' if own < noise else '%.1f' % (own / size * 1e6)
        rows.append(['%d' % size, ms(own), per])
    return table([unit, 'above the bound (ms)', 'per %s (µs)' % unit.rstrip('s')], rows)


def above(case):
    """Memory above the bare program, over the file's size."""
    return (case['probe'].rss_kb - case['bare'].rss_kb) * 1024 / case['size']


def listing_rows(cases, keys):
    rows = []
    for key in keys:
        c = cases[key]
        rows.append(['%d' % key[0], SHAPES[key[1]], '%.1f' % (c['size'] / 2 ** 20), timed(c['bare']),
                     timed(c['floor']), timed(c['probe']), '%.2f' % (c['probe'].min / c['floor'].min),
                     mb(c['bare'].rss_kb), mb(c['probe'].rss_kb), '%.2f' % above(c)])
    return table(['drivers', 'keys', 'file (MB)', 'bare (ms)', 'floor (ms)', '-l 1 (ms)', '÷ floor',
                  'bare (MB)', '-l 1 (MB)', '(-l 1 − bare) ÷ file'], rows)


def stream_section(stream):
    """The stream's table and its targets."""
    due = stream['rate'] / stream['buffer']
    out = ['## Streaming: `asioprobe --stream=%d` at %d Hz, buffer %d\n'
           % (stream['seconds'], stream['rate'], stream['buffer'])]
    out.append('The test driver streams from a thread of its own, %.0f callbacks a second, every '
               'channel of type Int32LSB; asioprobe measures each input\'s peak, writes silence '
               'into each output and calls `outputReady` in every callback. The time inside one '
               'callback is the test driver\'s figure: its thread reads the steady clock right '
               'before it calls the host and right after the host returns (trace line '
               '`disposeBuffers ... host_us`, 0.1 µs steps). The median and 99th percentile are '
               'each a run\'s, the median of %d runs; the longest is of all of them. *Empty host* '
               'is the same stream with a host whose callbacks return at once '
               '(`bench-stream-floor`): the driver\'s measurement and call alone. The callbacks '
               'asioprobe counted (in time, after `stop` and after `disposeBuffers`) are set against '
               'those the driver made, over all runs.\n' % (due, stream['runs']))
    rows, counted_all, targets = [], True, []
    for channels in sorted(stream['shapes']):
        shape = stream['shapes'][channels]
        time, floor = shape['time'], shape['floor_time']
        counted = sum(r['counted'] for r in shape['probe'])
        made = sum(r['made'] for r in shape['probe'])
        rate = counted / len(shape['probe']) / stream['seconds']
        counted_all = counted_all and all(
            r['counted'] == r['made'] and abs(r['counted'] / (due * stream['seconds']) - 1) <= CALLBACK_COUNT_SHARE
            for r in shape['probe'])
        rows.append(['%d and %d' % (channels, channels), '%.1f' % time['p50'], '%.1f' % time['p99'],
                     '%.1f' % time['max'], '%.1f' % floor['p50'], '%.1f' % floor['p99'],
                     '%d of %d' % (counted, made), '%.1f' % rate])
        targets.append(('time inside one callback with %d inputs and %d outputs, 99th percentile at '
                        'most %g µs' % (channels, channels, CALLBACK_P99_US),
                        time['p99'] <= CALLBACK_P99_US, '%.1f µs' % time['p99']))
    out.append(table(['inputs and outputs', 'p50 (µs)', 'p99 (µs)', 'longest (µs)', 'empty host p50 (µs)',
                      'empty host p99 (µs)', 'callbacks counted of made', 'counted a second'], rows))
    out.append('')
    every = [r for shape in stream['shapes'].values() for r in shape['probe']]
    targets.append(('`--stream` at %d Hz, buffer %d: every callback the test driver made counted, '
                    'each run within %d%% of %.0f a second'
                    % (stream['rate'], stream['buffer'], round(CALLBACK_COUNT_SHARE * 100), due),
                    counted_all, '%d of %d' % (sum(r['counted'] for r in every), sum(r['made'] for r in every))))
    return out, targets


def report(listing, prefix, large, runs, elapsed, machine, stream=None):
    grouped = {count: case for (count, alternating), case in listing.items() if not alternating}
    sizes = sorted(grouped)
    out = ['# Benchmarks\n']
    out.append('Written by `scripts/bench` on %s: %s, %d cores (`nproc`), load average at the start '
               '%s; %s; %d timed runs per program and case, '
               'round robin, after two warm-up runs. Times are wall-clock, the minimum and (in '
               'brackets) the median; ratios are of minimums. Memory is the peak resident set size '
               '(`/usr/bin/time -v`, median of three runs). The whole run took %.0f s.\n'
               % (machine['date'], machine['cpu'], machine['cores'], machine['load'],
                  machine['versions'], runs, elapsed))

    out.append('## Listing: `asioprobe -l 1` against the number of drivers\n')
    out.append('Each registry is a UTF-16LE export as regedit writes it; each driver has its class '
               'key and a DLL file of its own; the driver keys come first and the class keys after '
               'them, or each class key right after its driver key. Lower bounds: *bare* is a '
               'wxAppConsole program that prints one line; *floor* is the same program reading the '
               'file whole, making one `stat` of each DLL path and writing the report\'s bytes '
               '(`scripts/bench-tools/`). The last column is the memory asioprobe uses above the '
               'bare program, over the file\'s size.\n')
    out.append(listing_rows(listing, sorted(listing)))
    out.append('')
    if large:
        out.append('The largest file, %.0f MB (%d drivers, keys grouped), run once: %s, %s ms, %s MB.\n'
                   % (large['size'] / 2 ** 20, large['count'],
                      'the report as expected' if large['same'] else '**not the report expected**',
                      ms(large['probe'].min), mb(large['probe'].rss_kb)))

    out.append('## A fresh Wine prefix: `asioprobe -l 1` on its system.reg\n')
    out.append('The system.reg of a prefix that `wineboot` made in the run (%.1f MB, no ASIO key). '
               'Lower bound: the bare program reading the file whole.\n' % (prefix['size'] / 2 ** 20))
    out.append(table(['bare (ms)', 'bare + read (ms)', 'asioprobe -l 1 (ms)', '÷ bare + read',
                      'bare (MB)', 'asioprobe (MB)'],
                     [[timed(prefix['bare']), timed(prefix['read']), timed(prefix['probe']),
                       '%.2f' % (prefix['probe'].min / prefix['read'].min),
                       mb(prefix['bare'].rss_kb), mb(prefix['probe'].rss_kb)]]))
    out.append('')

    out.append('## Growth between consecutive sizes\n')
    out.append('Linear growth: the time and memory ratios stay at or below the size ratio (with '
               '%d%% for noise). The fixed start-up makes them far smaller at small sizes; the cost '
               'above the lower bound, per driver, shows the slope itself.\n'
               % round((GROWTH_NOISE - 1) * 100))
    grow, linear = growth(sizes, grouped, 'probe')
    out += [grow, '', own_cost(sizes, grouped, 'probe', 'floor', 'drivers'), '']

    targets = []
    for alternating in (False, True):
        c = listing[10000, alternating]
        ratio = c['probe'].min / c['floor'].min
        targets.append(('`-l 1` at 10,000 drivers, %s, within %gx of the floor'
                        % (SHAPES[alternating], TARGETS['floor']), ratio <= TARGETS['floor'], '%.2fx' % ratio))
    rprefix = prefix['probe'].min / prefix['read'].min
    targets.append(('`-l 1` on a fresh Wine prefix within %gx of bare start-up + reading the file, '
                    'a guard against a slide back' % TARGETS['wine_prefix'], rprefix <= TARGETS['wine_prefix'], '%.2fx' % rprefix))
    memory = max(above(listing[10000, alternating]) for alternating in (False, True))
    targets.append(('memory above bare start-up at 10,000 drivers at most %gx the file\'s size, '
                    'both shapes' % TARGETS['memory'], memory <= TARGETS['memory'], '%.2fx' % memory))
    targets.append(('`-l 1` time and memory grow no faster than the number of drivers, 1 to %d'
                    % sizes[-1], linear, ''))
    if large:
        targets.append(('the %.0f MB file gives its report' % (large['size'] / 2 ** 20), large['same'], ''))
    if stream:
        section, stream_targets = stream_section(stream)
        out += section
        targets += stream_targets
    out.append('## Targets\n')
    out.append(table(['target', 'met', 'figure'],
                     [[name, 'yes' if met else '**no**', figure] for name, met, figure in targets]))
    out.append('')
    out.append('![time against drivers](benchmarks.png)\n')
    return '\n'.join(out), targets


def plot(cases, work, path):
    gnuplot = shutil.which('gnuplot')
    if not gnuplot:
        return False
    data = os.path.join(work, 'listing.dat')
    with open(data, 'w') as out:
        for n in sorted(cases):
            c = cases[n]
            out.write('%d %f %f %f\n' % (n, c['probe'].min * 1000, c['floor'].min * 1000,
                                         c['bare'].min * 1000))
    script = '''
set terminal pngcairo size 800,500 font ",10"
set output "{out}"
set logscale xy
set grid
set key top left
set ylabel "time (ms, minimum of runs)"
set xlabel "drivers in the registry"
set title "asioprobe -l 1"
plot "{d}" using 1:2 with linespoints lw 2 title "asioprobe -l 1", \\
     "{d}" using 1:3 with linespoints title "floor: read, stat, write", \\
     "{d}" using 1:4 with linespoints title "bare start-up"
'''.format(out=path, d=data)
    subprocess.run([gnuplot], input=script, text=True, check=True)
    return True
