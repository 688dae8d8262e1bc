"""What scripts/bench measures on: registries of drivers as regedit exports
them, a DLL file of its own for each driver, the report asioprobe -l 1 must
print for them, and scripted drivers of many channels."""

import os
import random

VENDORS = ['Focusrite', 'RME', 'Steinberg', 'MOTU', 'PreSonus', 'Universal Audio',
           'Behringer', 'Roland', 'Yamaha', 'Native Instruments', 'Avid', 'Zoom',
           'Audient', 'Antelope', 'Lynx', 'Apogee', 'M-Audio', 'ESI', 'TASCAM', 'Merging']

SEPARATOR = '=' * 70 + '\n'


def driver_name(index):
    return '%s %06d ASIO' % (VENDORS[index % len(VENDORS)], index)


def driver_clsid(index):
    return '{%08X-B3C4-4D5E-8F60-%012X}' % (0x5A000000 + index, index)


def write_reg(path, lines):
    """A registry editor export as regedit writes one: UTF-16LE with a byte
    order mark and CR LF line ends."""
    text = 'Windows Registry Editor Version 5.00\r\n\r\n' + '\r\n'.join(lines) + '\r\n'
    with open(path, 'wb') as out:
        out.write(b'\xff\xfe' + text.encode('utf-16-le'))


def reg_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def driver_registry(path, count, dll_for):
    """count drivers under HKLM\\SOFTWARE\\ASIO, in no particular order, as
    installers leave them, each with its class key and server path."""
    order = list(range(count))
    random.Random(count).shuffle(order)
    lines = ['[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO]', '']
    for i in order:
        lines += ['[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\%s]' % driver_name(i),
                  '"CLSID"=' + reg_string(driver_clsid(i)),
                  '"Description"=' + reg_string(driver_name(i)), '']
    for i in order:
        clsid = driver_clsid(i)
        lines += ['[HKEY_CLASSES_ROOT\\CLSID\\%s]' % clsid,
                  '@=' + reg_string(driver_name(i)), '',
                  '[HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32]' % clsid,
                  '@=' + reg_string(dll_for(i)),
                  '"ThreadingModel"="Apartment"', '']
    write_reg(path, lines)


def expected_report(count, dll_for, level):
    """The report of asioprobe -l 0 or -l 1, drivers in the order Windows
    enumerates keys (upper-cased names; ours are ASCII)."""
    order = sorted(range(count), key=lambda i: driver_name(i).upper())
    if level == 0:
        return ''.join('Name: %s\n' % driver_name(i) for i in order).encode()
    out = ['Found %d ASIO driver(s).\n' % count, SEPARATOR]
    for i in order:
        out += ['Name: %s\n' % driver_name(i), 'CLSID: %s\n' % driver_clsid(i),
                'Path: %s\n' % dll_for(i), SEPARATOR]
    return ''.join(out).encode()


def make_driver_registries(work, counts):
    """One registry per size, the DLL paths the floor program stats and the
    report it writes. Each DLL is a file of its own."""
    dlls = os.path.join(work, 'dll')
    os.makedirs(dlls)
    for i in range(max(counts)):
        with open(os.path.join(dlls, 'driver%06d.dll' % i), 'wb') as out:
            out.write(b'MZ')
    def dll_for(i):
        return os.path.join(dlls, 'driver%06d.dll' % i)
    cases = {}
    for count in counts:
        case = {name: os.path.join(work, '%s-%d' % (name, count) + ext)
                for name, ext in (('drivers', '.reg'), ('paths', '.txt'), ('report', '.txt'))}
        driver_registry(case['drivers'], count, dll_for)
        with open(case['paths'], 'w') as out:
            out.write(''.join(dll_for(i) + '\n' for i in range(count)))
        with open(case['report'], 'wb') as out:
            out.write(expected_report(count, dll_for, 1))
        case['report0'] = expected_report(count, dll_for, 0)
        case['size'] = os.path.getsize(case['drivers'])
        cases[count] = case
    return cases, dll_for


def channel_clsid(channels):
    return '{C4A5B6C7-0000-4000-8000-%012d}' % channels


def make_channel_drivers(work, testdriver, counts):
    """One scripted driver per channel count, each alone in a registry."""
    scripts = os.path.join(work, 'scripts')
    os.makedirs(scripts)
    cases = {}
    for channels in counts:
        clsid = channel_clsid(channels)
        with open(os.path.join(scripts, clsid + '.script'), 'w') as out:
            out.write('channels %d %d\n' % (channels, channels))
            out.write('channel in default active 1 group 0 type 18 name "Analog In %n"\n')
            out.write('channel out default active 1 group 0 type 18 name "Analog Out %n"\n')
        registry = os.path.join(work, 'channels-%d.reg' % channels)
        write_reg(registry, [
            '[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Bench %d channels]' % channels,
            '"CLSID"=' + reg_string(clsid), '',
            '[HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32]' % clsid,
            '@=' + reg_string(testdriver), ''])
        cases[channels] = {'clsid': clsid, 'registry': registry,
                           'trace': os.path.join(scripts, clsid + '.trace')}
    return scripts, cases
