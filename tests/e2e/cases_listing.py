"""Command line, list report and registry scan."""

from harness import Case


SEP = '=' * 70 + '\n'

USAGE = (
    'Displays some informations about installed ASIO drivers.\n'
    'Usage: asioprobe [-h] [--verbose] [-l <num>] [--isolate] [--timeout <num>] [--json]'
    ' [--view <str>] [--version] [--driver <str>] [--stream <num>]\n'
    '  -h, --help       \tshow this help message\n'
    '  --verbose        \tgenerate verbose log messages\n'
    '  -l, --level=<num>\tdumping level, possible values: 0,1 (default),2,3\n'
    '  --isolate        \tquestion each driver in a process of its own\n'
    '  --timeout=<num>  \tseconds per driver, default 30; implies --isolate\n'
    '  --json           \tprint the report as one JSON document (UTF-8)\n'
    '  --view=<str>     \tregistry views to read: 64, 32 or all\n'
    '  --version        \tprint the version of asioprobe and exit\n'
    '  --driver=<str>   \tlist and question only the driver of this name or CLSID; may be repeated\n'
    '  --stream=<num>   \tstart each driver for SECONDS (1 to 60, default 2) with silent outputs'
    ' and time its callbacks; implies -l 2\n'
)

TWO_NAMES = 'Name: alpha 100% Pro\nName: Beta Interface\n'

TWO_LISTED = (
    'Found 2 ASIO driver(s).\n' + SEP +
    'Name: alpha 100% Pro\n'
    'CLSID: {11111111-1111-1111-1111-111111111111}\n'
    'Path: @FILE:alpha.dll@\n' + SEP +
    'Name: Beta Interface\n'
    'CLSID: {22222222-2222-2222-2222-222222222222}\n'
    'Path: @FILE:beta.dll@\n' + SEP
)

CAFE = (
    'Windows Registry Editor Version 5.00\n\n'
    '[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Café Ü]\n'
    '"CLSID"="{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"\n\n'
    '[HKEY_CLASSES_ROOT\\CLSID\\{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}\\InprocServer32]\n'
    '@="@FILE:cafe.dll@"\n'
)

NO_KEY_LOG = '@T Error: Fail to find ASIO registry key.\n'

def unmapped_line(path):
    """Linux: the line after a library's that says why a Windows path
    names no file here."""
    return (f'@T Error: No Wine prefix maps the Windows path {path}: name a prefix\'s'
            ' system.reg in ASIOPROBE_REGISTRY, or set WINEPREFIX instead.\n')


# The drivers of the Wine prefix's registry, as a prefix maps their paths.
WINE_PREFIX_LISTED = (
    'Found 3 ASIO driver(s).\n' + SEP +
    'Name: Drive Path\n'
    'CLSID: {0A000000-0000-0000-0000-000000000001}\n'
    'Path: C:\\Program Files\\Vendor\\Drive.dll\n' + SEP +
    'Name: Expanded é\n'
    'CLSID: {0A000000-0000-0000-0000-000000000002}\n'
    'Path: C:\\vendor\\expanded.dll\n' + SEP +
    'Name: System\n'
    'CLSID: {0A000000-0000-0000-0000-000000000004}\n'
    'Path: C:\\windows\\SYSTEM32\\asio.dll\n' + SEP)


CASES = [
    # The command line: levels, the warning, and what the parser refuses.
    Case('default level lists', [], 'two-drivers.reg', TWO_LISTED),
    Case('level 0 names only', ['-l', '0'], 'two-drivers.reg', TWO_NAMES),
    Case('level 0 glued', ['-l0'], 'two-drivers.reg', TWO_NAMES),
    Case('level 1', ['-l', '1'], 'two-drivers.reg', TWO_LISTED),
    Case('long option', ['--level=1'], 'two-drivers.reg', TWO_LISTED),
    Case('level 2 without loadable drivers', ['--level=2'], 'two-drivers.reg', TWO_LISTED,
         '@T Error: Fail to create driver {11111111-1111-1111-1111-111111111111} instance.'
         ' Error code 0x800700c1.\n'
         '@T Error: Fail to create driver {22222222-2222-2222-2222-222222222222} instance.'
         ' Error code 0x800700c1.\n'),
    Case('level 7 is level 3', ['-l', '7'], 'two-drivers.reg', TWO_LISTED,
         '@T Error: Fail to create driver {11111111-1111-1111-1111-111111111111} instance.'
         ' Error code 0x800700c1.\n'
         '@T Error: Fail to create driver {22222222-2222-2222-2222-222222222222} instance.'
         ' Error code 0x800700c1.\n'),
    # Only the log has each driver's file.
    Case('verbose changes nothing', ['--verbose'], 'two-drivers.reg', TWO_LISTED,
         '@T Driver "alpha 100% Pro": @SIZE:alpha.dll@ bytes, modified @MTIME:alpha.dll@.\n'
         '@T Driver "Beta Interface": @SIZE:beta.dll@ bytes, modified @MTIME:beta.dll@.\n'),
    Case('negative level warns and lists', ['-l', '-2'], 'two-drivers.reg', TWO_LISTED,
         '@T Warning: Negative dump level - -2. Backing to devault dump level.\n'),
    Case('help', ['-h'], 'two-drivers.reg', '', USAGE, 255),
    Case('long help', ['--help'], 'two-drivers.reg', '', USAGE, 255),
    Case('level without value', ['-l'], 'two-drivers.reg', '',
         "Option 'l' requires a value.\n" + USAGE, 255),
    Case('level not a number', ['-l', 'x'], 'two-drivers.reg', '',
         "'x' is not a correct numeric value for option 'l'.\n" + USAGE, 255),
    Case('positional argument', ['2'], 'two-drivers.reg', '',
         "Unexpected parameter '2'\n" + USAGE, 255),
    Case('unknown option', ['--bogus'], 'two-drivers.reg', '',
         "Unknown long option 'bogus'\n" + USAGE, 255),
    # Windows' parser reads 32 bits: a larger level is refused alike.
    Case('level beyond 32 bits', ['-l', '-4294967296'], 'two-drivers.reg', '',
         "'-4294967296' is not a correct numeric value for option 'l'.\n" + USAGE, 255),
    Case('largest 32-bit level', ['-l', '2147483647', '-l', '1'], 'two-drivers.reg', TWO_LISTED),

    # Names beyond ASCII follow the locale: as they always have under "C".
    # Windows has no such locale: its output is Unicode (cases_windows).
    Case('name beyond ascii in the C locale', ['-l', '0'], stdout='Name: Caf? ?\n',
         registry_text=CAFE, platforms=('linux',)),
    Case('name beyond ascii in utf-8', ['-l', '0'], stdout='Name: Café Ü\n',
         registry_text=CAFE, env={'LC_ALL': 'C.UTF-8'}),

    # A Wine prefix: drive paths found through dosdevices, one name at a
    # time without regard to case, and C:\windows as the Windows directory.
    # Windows DLLs cannot run here, so creating them fails as Windows fails
    # for a file that is not a DLL of its kind.
    Case('wine prefix', ['-l', '2'], 'wine-prefix-system.reg',
         WINE_PREFIX_LISTED,
         '@T Error: Library C:\\Program Files\\Vendor\\gone.dll doesnt exist.'
         ' Your registry are propably corrupted.\n'
         '@T Error: Fail to create driver {0A000000-0000-0000-0000-000000000001} instance.'
         ' Error code 0x800700c1.\n'
         '@T Error: Fail to create driver {0A000000-0000-0000-0000-000000000002} instance.'
         ' Error code 0x800700c1.\n'
         '@T Error: Fail to create driver {0A000000-0000-0000-0000-000000000004} instance.'
         ' Error code 0x800700c1.\n',
         wine_prefix=True, env={'ASIOPROBE_TEST_ROOT': 'C:', 'LC_ALL': 'C.UTF-8'},
         drive_c_files=['program files/VENDOR/drive.DLL', 'Vendor/Expanded.dll',
                        'windows/system32/asio.dll'],
         platforms=('linux',)),

    # The prefix's system.reg named directly: its folder, which holds
    # dosdevices, maps drive paths as WINEPREFIX does. Outside a prefix the
    # same file maps none, and each path's line says why.
    Case('wine prefix named directly', ['-l', '1'], 'wine-prefix-system.reg',
         WINE_PREFIX_LISTED,
         '@T Error: Library C:\\Program Files\\Vendor\\gone.dll doesnt exist.'
         ' Your registry are propably corrupted.\n',
         wine_prefix=True, registry_named=True,
         env={'ASIOPROBE_TEST_ROOT': 'C:', 'LC_ALL': 'C.UTF-8'},
         drive_c_files=['program files/VENDOR/drive.DLL', 'Vendor/Expanded.dll',
                        'windows/system32/asio.dll'],
         platforms=('linux',)),
    Case('wine registry file outside a prefix', ['-l', '1'], 'wine-prefix-system.reg',
         'Found 0 ASIO driver(s).\n' + SEP,
         ''.join('@T Error: Library ' + path + ' doesnt exist.'
                 ' Your registry are propably corrupted.\n' + unmapped_line(path)
                 for path in ('C:\\Program Files\\Vendor\\Drive.dll',
                              'C:\\vendor\\expanded.dll',
                              'C:\\Program Files\\Vendor\\gone.dll',
                              '\\SYSTEM32\\asio.dll')),
         env={'ASIOPROBE_TEST_ROOT': 'C:', 'LC_ALL': 'C.UTF-8'}, platforms=('linux',)),

    # No driver key at all, or no drivers under it.
    Case('no asio key', [], 'no-asio-key.reg', 'Cannot find any ASIO driver.\n', NO_KEY_LOG),
    Case('no asio key level 0', ['-l', '0'], 'no-asio-key.reg',
         'Cannot find any ASIO driver.\n', NO_KEY_LOG),
    Case('no asio key level 3', ['-l', '3'], 'no-asio-key.reg',
         'Cannot find any ASIO driver.\n', NO_KEY_LOG),
    Case('no registry at all', ['-l', '2'], None, 'Cannot find any ASIO driver.\n', NO_KEY_LOG,
         platforms=('linux',)),
    Case('empty asio key level 0', ['-l', '0'], 'empty-asio-key.reg', ''),

    # A bad line costs only itself: the drivers beside it are listed.
    Case('bad lines beside the drivers', [], 'bad-lines.reg', TWO_LISTED,
         "@T Error: Can't read registry file '@DIR@/registry.reg', line 7: unknown value type\n"
         "@T Error: Can't read registry file '@DIR@/registry.reg', line 9: key nested too deep\n"
         "@T Error: Can't read registry file '@DIR@/registry.reg', line 17: bad hex data\n",
         platforms=('linux',)),

    # A driver key removed leaves the ASIO key with no subkey, and the one
    # made after it must still be found when it is opened by its name. The
    # Windows leg's fixtures cannot remove keys, and there the registry is
    # Wine's own.
    Case('a driver key removed and another made', [], registry_text=(
        'Windows Registry Editor Version 5.00\n\n'
        '[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\First]\n'
        '"CLSID"="{11111111-1111-1111-1111-111111111111}"\n\n'
        '[-HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\First]\n\n'
        '[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Again]\n'
        '"CLSID"="{22222222-2222-2222-2222-222222222222}"\n\n'
        '[HKEY_CLASSES_ROOT\\CLSID\\{22222222-2222-2222-2222-222222222222}\\InprocServer32]\n'
        '@="@FILE:again.dll@"\n'),
         stdout='Found 1 ASIO driver(s).\n' + SEP +
         'Name: Again\n'
         'CLSID: {22222222-2222-2222-2222-222222222222}\n'
         'Path: @FILE:again.dll@\n' + SEP, platforms=('linux',)),

    # A registry that was named and cannot be read is no machine without
    # drivers: the reason, and the start-up failure's status.
    Case('registry file missing', ['-l', '0'], stderr=
         "@T Error: Can't read registry file 'missing.reg': No such file or directory\n",
         status=255, env={'ASIOPROBE_REGISTRY': 'missing.reg'}, platforms=('linux',)),
    Case('registry file a directory', [], stderr=
         "@T Error: Can't read registry file '.': Is a directory\n",
         status=255, env={'ASIOPROBE_REGISTRY': '.'}, platforms=('linux',)),
    Case('registry file of no format', ['-l', '3'], registry_text='[HKEY_LOCAL_MACHINE\\SOFTWARE]\n',
         stderr="@T Error: Can't read registry file '@DIR@/registry.reg': not a registry file\n",
         status=255, platforms=('linux',)),
    Case('wine prefix without system.reg', [], wine_prefix=True, stderr=
         "@T Error: Can't read registry file '@DIR@/prefix/system.reg': No such file or directory\n",
         status=255, platforms=('linux',)),
    Case('empty asio key', ['-l', '3'], 'empty-asio-key.reg', 'Found 0 ASIO driver(s).\n' + SEP),

    # Every way a driver key can fail the scan, among two that resolve. On
    # Linux a registry export from no Wine prefix maps no Windows path, and
    # says so after each such path; on Windows the empty library name's path
    # is the system folder itself, a directory.
    *(Case('scan skips what does not resolve', [], 'skip-paths.reg',
         'Found 2 ASIO driver(s).\n' + SEP +
         'Name: a ok first\n'
         'CLSID: {A0000000-0000-0000-0000-000000000001}\n'
         'Path: @FILE:first.dll@\n' + SEP +
         'Name: i ok lower case clsid\n'
         'CLSID: {a0000000-0000-0000-0000-00000000000b}\n'
         'Path: @FILE:lower.dll@\n' + SEP,
         '@T Error: Cannot find CLSID for ASIO driver\n'
         '@T Error: Cannot find registry key for CLSID={C0000000-0000-0000-0000-000000000003}\n'
         '@T Error: Cannot find library for CLSID={D0000000-0000-0000-0000-000000000004}\n'
         "@T Error: Can't read value of 'HKCR\\CLSID\\{E0000000-0000-0000-0000-000000000005}"
         "\\InprocServer32' (error 2: The system cannot find the file specified.)\n"
         + system_folder +
         '@T Error: Library @SYSDIR@\\SYSTEM32\\ doesnt exist.'
         ' Your registry are propably corrupted.\n' + unmapped('\\SYSTEM32\\') +
         '@T Error: Library @DIR@ is a directory, not a file.\n'
         '@T Error: Library @DIR@ doesnt exist. Your registry are propably corrupted.\n'
         '@T Error: Library @MISSING:gone.dll@ doesnt exist.'
         ' Your registry are propably corrupted.\n'
         '@T Error: Library @SYSDIR@\\SYSTEM32\\relative.dll doesnt exist.'
         ' Your registry are propably corrupted.\n' + unmapped('\\SYSTEM32\\relative.dll') +
         '@T Error: Cannot find library for CLSID=\n', platforms=(platform,))
      # On Windows the system folder that an empty server path names is a
      # folder, which is said as for any other.
      for platform, unmapped, system_folder in (
          ('linux', unmapped_line, ''),
          ('windows', lambda path: '',
           '@T Error: Library @SYSDIR@\\SYSTEM32\\ is a directory, not a file.\n'))),
]
