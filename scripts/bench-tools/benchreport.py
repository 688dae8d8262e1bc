"""The report of scripts/bench: its tables, the targets and whether each is
met, as Markdown for docs/benchmarks.md, and the plot (gnuplot)."""

import os
import shutil
import subprocess

# Consecutive sizes: the cost may grow by the size ratio, times this for
# noise.
GROWTH_NOISE = 1.15
# -l 0 against -l 1: the minimums of two runs of the same cost differ by
# about this much.
SAME_COST_NOISE = 1.05

TARGETS = {'floor_10000': 5.0, 'floor_1000': 2.0, 'wine_prefix': 2.0, 'memory': 2.5,
           'channels': 3.0}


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


def listing_section(sizes, cases):
    rows = []
    for n in sizes:
        c = cases[n]
        above = (c['probe'].rss_kb - c['bare'].rss_kb) * 1024 / c['size']
        rows.append(['%d' % n, '%.1f' % (c['size'] / 2 ** 20), timed(c['bare']), timed(c['floor']),
                     timed(c['level0']), timed(c['probe']), '%.2f' % (c['probe'].min / c['floor'].min),
                     mb(c['bare'].rss_kb), mb(c['floor'].rss_kb), mb(c['probe'].rss_kb), '%.2f' % above])
    return table(['drivers', 'file (MB)', 'bare (ms)', 'floor (ms)', '-l 0 (ms)', '-l 1 (ms)',
                  '-l 1 ÷ floor', 'bare (MB)', 'floor (MB)', '-l 1 (MB)', '(-l 1 − bare) ÷ file'], rows)


def report(l1, l3, prefix, wine, wine_note, runs, elapsed, machine):
    sizes, channels = sorted(l1), sorted(l3)
    out = ['# Benchmarks\n']
    out.append('Written by `scripts/bench` on %s: %s, %d cores (`nproc`), load average at the start '
               '%s; %s; %d timed runs per program and case (a quarter of that at the largest size), '
               'round robin, after two warm-up runs. Times are wall-clock, the minimum and (in '
               'brackets) the median; ratios are of minimums. Memory is the peak resident set size '
               '(`/usr/bin/time -v`, median of three runs). The whole run took %.0f s.\n'
               % (machine['date'], machine['cpu'], machine['cores'], machine['load'],
                  machine['versions'], runs, elapsed))

    out.append('## Listing: `asioprobe -l 1` and `-l 0` against the number of drivers\n')
    out.append('Each registry is a UTF-16LE export as regedit writes it; each driver has its class '
               'key and a DLL file of its own. Lower bounds: *bare* is a wxAppConsole program that '
               'prints one line; *floor* is the same program reading the file whole, making one '
               '`stat` of each DLL path and writing the report\'s bytes (`scripts/bench-tools/`). '
               'The last column is the memory asioprobe uses above the bare program, over the '
               'file\'s size.\n')
    out.append(listing_section(sizes, l1))
    out.append('')

    out.append('## A fresh Wine prefix: `asioprobe -l 1` on its system.reg\n')
    out.append('The system.reg of a prefix that `wineboot` made in the run (%.1f MB, no ASIO key). '
               'Lower bound: the bare program reading the file whole.\n' % (prefix['size'] / 2 ** 20))
    out.append(table(['bare (ms)', 'bare + read (ms)', 'asioprobe -l 1 (ms)', '÷ bare + read',
                      'bare (MB)', 'asioprobe (MB)'],
                     [[timed(prefix['bare']), timed(prefix['read']), timed(prefix['probe']),
                       '%.2f' % (prefix['probe'].min / prefix['read'].min),
                       mb(prefix['bare'].rss_kb), mb(prefix['probe'].rss_kb)]]))
    out.append('')

    out.append('## Details: `asioprobe -l 3` against the number of channels\n')
    out.append('One scripted test driver with that many input and as many output channels. Lower '
               'bound: *bare + driver* is the bare program creating the driver and making the calls '
               'asioprobe makes, in its order (the driver\'s trace of both runs is compared), '
               'keeping and printing nothing. The test driver appends a line to its trace file for '
               'every call: that is most of the driver\'s own time, and not ours.\n')
    rows = []
    for n in channels:
        c = l3[n]
        rows.append(['%d' % n, timed(c['bare']), timed(c['drive']), timed(c['probe']),
                     '%.2f' % (c['probe'].min / c['drive'].min), mb(c['drive'].rss_kb),
                     mb(c['probe'].rss_kb)])
    out.append(table(['channels', 'bare (ms)', 'bare + driver (ms)', 'asioprobe -l 3 (ms)',
                      '÷ bare + driver', 'bare + driver (MB)', 'asioprobe (MB)'], rows))
    out.append('')

    out.append('## Under Wine: `asioprobe.exe -l 1` against `reg query HKLM\\Software\\ASIO /s`\n')
    if wine:
        q, p = wine['query'], wine['probe']
        out.append('%d drivers imported with `reg import` into a fresh prefix; one persistent '
                   'wineserver for all runs; `WINEDEBUG=-all`. asioprobe.exe: %s.\n'
                   % (wine['count'], wine_note))
        out.append(table(['drivers', 'reg query (ms)', 'asioprobe.exe -l 1 (ms)', '÷ reg query',
                          'reg query (MB)', 'asioprobe.exe (MB)'],
                         [['%d' % wine['count'], timed(q), timed(p), '%.2f' % (p.min / q.min),
                           mb(q.rss_kb), mb(p.rss_kb)]]))
    else:
        out.append('Not measured: %s.' % wine_note)
    out.append('')

    out.append('## Growth between consecutive sizes\n')
    out.append('Linear growth: the time and memory ratios stay at or below the size ratio (with '
               '%d%% for noise). The fixed start-up makes them far smaller at small sizes; the cost '
               'above the lower bound, per driver or channel, shows the slope itself.\n'
               % round((GROWTH_NOISE - 1) * 100))
    grow1, ok1 = growth(sizes, l1, 'probe')
    grow3, ok3 = growth(channels, l3, 'probe')
    out += ['`asioprobe -l 1`, drivers:\n', grow1, '', own_cost(sizes, l1, 'probe', 'floor', 'drivers'),
            '', '`asioprobe -l 3`, channels:\n', grow3, '',
            own_cost(channels, l3, 'probe', 'drive', 'channels'), '']

    def at(n):
        return l1[n] if n in l1 else l1[sizes[-1]]
    r10k = at(10000)['probe'].min / at(10000)['floor'].min
    r1k = at(1000)['probe'].min / at(1000)['floor'].min
    rprefix = prefix['probe'].min / prefix['read'].min
    worst0 = max(l1[n]['level0'].min / l1[n]['probe'].min for n in sizes)
    mem = (at(10000)['probe'].rss_kb - at(10000)['bare'].rss_kb) * 1024 / at(10000)['size']
    rl3 = l3[channels[-1]]['probe'].min / l3[channels[-1]]['drive'].min
    targets = [
        ('`-l 1` at 10,000 drivers within %gx of the floor' % TARGETS['floor_10000'],
         r10k <= TARGETS['floor_10000'], '%.2fx' % r10k),
        ('`-l 1` at 1,000 drivers within %gx of the floor' % TARGETS['floor_1000'],
         r1k <= TARGETS['floor_1000'], '%.2fx' % r1k),
        ('`-l 1` on a fresh Wine prefix within %gx of bare start-up + reading the file'
         % TARGETS['wine_prefix'], rprefix <= TARGETS['wine_prefix'], '%.2fx' % rprefix),
        ('`-l 0` no slower than `-l 1` at any size (%d%% for noise)' % round((SAME_COST_NOISE - 1) * 100),
         worst0 <= SAME_COST_NOISE, 'at most %.2fx' % worst0),
        ('memory above bare start-up at 10,000 drivers at most %gx the file\'s size' % TARGETS['memory'],
         mem <= TARGETS['memory'], '%.2fx' % mem),
        ('`-l 1` time and memory grow no faster than the number of drivers, 1 to %d' % sizes[-1],
         ok1, ''),
        ('`-l 3` at %d channels within %gx of bare start-up + the driver\'s own time'
         % (channels[-1], TARGETS['channels']), rl3 <= TARGETS['channels'], '%.2fx' % rl3),
        ('`-l 3` time and memory grow no faster than the number of channels', ok3, ''),
    ]
    out.append('## Targets\n')
    out.append(table(['target', 'met', 'figure'],
                     [[name, 'yes' if met else '**no**', figure] for name, met, figure in targets]))
    out.append('')
    out.append('![time against drivers and channels](benchmarks.png)\n')
    return '\n'.join(out), targets


def plot(l1, l3, work, path):
    gnuplot = shutil.which('gnuplot')
    if not gnuplot:
        return False
    data1 = os.path.join(work, 'listing.dat')
    with open(data1, 'w') as out:
        for n in sorted(l1):
            c = l1[n]
            out.write('%d %f %f %f %f\n' % (n, c['probe'].min * 1000, c['level0'].min * 1000,
                                            c['floor'].min * 1000, c['bare'].min * 1000))
    data3 = os.path.join(work, 'details.dat')
    with open(data3, 'w') as out:
        for n in sorted(l3):
            c = l3[n]
            out.write('%d %f %f %f\n' % (n, c['probe'].min * 1000, c['drive'].min * 1000,
                                         c['bare'].min * 1000))
    script = '''
set terminal pngcairo size 1200,500 font ",10"
set output "{out}"
set multiplot layout 1,2
set logscale xy
set grid
set key top left
set ylabel "time (ms, minimum of runs)"
set xlabel "drivers in the registry"
set title "asioprobe -l 1 and -l 0"
plot "{d1}" using 1:2 with linespoints lw 2 title "asioprobe -l 1", \\
     "{d1}" using 1:3 with linespoints title "asioprobe -l 0", \\
     "{d1}" using 1:4 with linespoints title "floor: read, stat, write", \\
     "{d1}" using 1:5 with linespoints title "bare start-up"
set xlabel "channels per direction"
set title "asioprobe -l 3, one driver"
plot "{d3}" using 1:2 with linespoints lw 2 title "asioprobe -l 3", \\
     "{d3}" using 1:3 with linespoints title "bare start-up + driver's own time", \\
     "{d3}" using 1:4 with linespoints title "bare start-up"
unset multiplot
'''.format(out=path, d1=data1, d3=data3)
    subprocess.run([gnuplot], input=script, text=True, check=True)
    return True
