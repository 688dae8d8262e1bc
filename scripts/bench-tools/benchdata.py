"""What scripts/bench measures on: registries of drivers as regedit exports
them, a DLL file of its own for each driver, and the report asioprobe -l 1
must print for them."""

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


def driver_registry(path, count, dll_for, alternating=False):
    """count drivers under HKLM\\SOFTWARE\\ASIO, in no particular order, as
    installers leave them, each with its class key and server path: all
    driver keys first, then all class keys, or (alternating) each driver's
    class key right after its driver key."""
    order = list(range(count))
    random.Random(count).shuffle(order)

    def driver_lines(i):
        return ['[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\%s]' % driver_name(i),
                '"CLSID"=' + reg_string(driver_clsid(i)),
                '"Description"=' + reg_string(driver_name(i)), '']

    def class_lines(i):
        clsid = driver_clsid(i)
        return ['[HKEY_CLASSES_ROOT\\CLSID\\%s]' % clsid,
                '@=' + reg_string(driver_name(i)), '',
                '[HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32]' % clsid,
                '@=' + reg_string(dll_for(i)),
                '"ThreadingModel"="Apartment"', '']
    lines = ['[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO]', '']
    if alternating:
        for i in order:
            lines += driver_lines(i) + class_lines(i)
    else:
        for i in order:
            lines += driver_lines(i)
        for i in order:
            lines += class_lines(i)
    write_reg(path, lines)


def expected_report(count, dll_for):
    """The report of asioprobe -l 1, drivers in the order Windows enumerates
    keys (upper-cased names; ours are ASCII)."""
    order = sorted(range(count), key=lambda i: driver_name(i).upper())
    out = ['Found %d ASIO driver(s).\n' % count, SEPARATOR]
    for i in order:
        out += ['Name: %s\n' % driver_name(i), 'CLSID: %s\n' % driver_clsid(i),
                'Path: %s\n' % dll_for(i), SEPARATOR]
    return ''.join(out).encode()


def make_driver_registries(work, shapes):
    """One registry per (count, alternating) shape, the DLL paths the floor
    program stats and the report it writes. Each DLL is a file of its own."""
    dlls = os.path.join(work, 'dll')
    os.makedirs(dlls)
    for i in range(max(count for count, _ in shapes)):
        with open(os.path.join(dlls, 'driver%06d.dll' % i), 'wb') as out:
            out.write(b'MZ')

    def dll_for(i):
        return os.path.join(dlls, 'driver%06d.dll' % i)
    cases = {}
    for count, alternating in shapes:
        tag = '%d%s' % (count, '-alternating' if alternating else '')
        case = {name: os.path.join(work, '%s-%s' % (name, tag) + ext)
                for name, ext in (('drivers', '.reg'), ('paths', '.txt'), ('report', '.txt'))}
        driver_registry(case['drivers'], count, dll_for, alternating)
        with open(case['paths'], 'w') as out:
            out.write(''.join(dll_for(i) + '\n' for i in range(count)))
        with open(case['report'], 'wb') as out:
            out.write(expected_report(count, dll_for))
        case['size'] = os.path.getsize(case['drivers'])
        cases[count, alternating] = case
    return cases
