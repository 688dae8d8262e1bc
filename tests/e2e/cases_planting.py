"""What the Windows build loads from the folders around it, under Wine:
nothing planted beside the executable (a version.dll, which is no known
DLL, preferred by Wine as a user's copy would be: version=n,b; and the
uxtheme.dll and imm32.dll that Wine's user32 loads by name, preferred the
same way), and a driver's own DLL beside the driver.

Each case runs a copy of its program in the bin folder of the case
directory, beside the test build's planted DLL (testdriver/planted.cpp)
under the name the case gives it; that DLL appends the loading
executable's path to bin/planted.loaded. A linked-driver case puts the test driver that imports
a DLL of its own (testdriver/linked.cpp) into the drv folder, with that DLL
unless the case leaves it out, and the case's scripts.
"""

import dataclasses
import os
import re
import shutil
from typing import Optional

import harness
import json_model
from harness import Case
from cases_listing import SEP
from cases_detail import HEAD1, SAMPLE, SAMPLE_CHANNELS, SAMPLE_DETAILS, SAMPLE_SCRIPT

MARK = 'planted.loaded'
LINKED_DRIVER = 'asioprobe-testdriver-linked.dll'
LINKED_LIB = 'asioprobe-testdriver-lib.dll'
# The DLLs that user32 loads by name under Wine.
LOADED_BY_USER32 = ('uxtheme.dll', 'imm32.dll')


def prefer_planted(dll):
    """Wine told to prefer a DLL beside the executable to its own, on top
    of what WineTarget.environment leaves out."""
    return {'WINEDLLOVERRIDES': f'mscoree,mshtml=;{dll[:-len(".dll")]}=n,b'}


PREFER_PLANTED = prefer_planted('version.dll')


@dataclasses.dataclass
class PlantingCase(Case):
    # None: the build under test; else an executable of the test build.
    program: Optional[str] = None
    # 'with its DLL', 'without its DLL', or None for the plain test driver.
    linked_driver: Optional[str] = None
    platforms: tuple = ('windows',)
    # The name the planted DLL has beside the program.
    planted_as: str = 'version.dll'
    env: dict = dataclasses.field(default_factory=lambda: dict(PREFER_PLANTED))


def marked(expected):
    """Whether the planted DLL was loaded, and by which executables."""
    def check(run):
        path = os.path.join(run.dir, 'bin', MARK)
        loaded_by = open(path, encoding='utf-8').read() if os.path.exists(path) else ''
        planted = run.case.planted_as
        if expected and not loaded_by:
            return f'the planted {planted} was not loaded: the case shows nothing'
        if not expected and loaded_by:
            return f'the planted {planted} was loaded by:\n' + loaded_by
        return None
    return check


def system_version_answered(run):
    """The call reached Wine's own version.dll, which knows kernel32's version."""
    match = re.fullmatch(r'version information: (\d+) bytes\n', run.stdout)
    if not match or int(match.group(1)) == 0:
        return f'expected the size of kernel32.dll\'s version information, got {run.stdout!r}'
    return None


LINKED_REGISTRY = '\n'.join([
    'Windows Registry Editor Version 5.00', '',
    '[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Sample Device]', f'"CLSID"="{SAMPLE}"', '',
    f'[HKEY_CLASSES_ROOT\\CLSID\\{SAMPLE}\\InprocServer32]',
    f'@="@DIR@\\\\drv\\\\{LINKED_DRIVER}"', '"ThreadingModel"="Apartment"', ''])
LINKED_HEAD = HEAD1.replace('Path: @DRIVER@', f'Path: @DIR@\\drv\\{LINKED_DRIVER}')

ASIOPROBE_CASES = [
    PlantingCase('planted version.dll level 1', ['-l', '1'], registry_text=LINKED_REGISTRY,
                 linked_driver='with its DLL', stdout=LINKED_HEAD + SEP, checks=[marked(False)]),
    PlantingCase('planted version.dll level 3, a driver with its own DLL', ['-l', '3'],
                 registry_text=LINKED_REGISTRY, scripts={SAMPLE: SAMPLE_SCRIPT},
                 linked_driver='with its DLL',
                 stdout=LINKED_HEAD + SAMPLE_DETAILS + SAMPLE_CHANNELS + SEP,
                 checks=[marked(False)]),
]

# The same runs beside a DLL that a system DLL loads by name, not the
# executable: user32, delay-loaded from System32, asks for it through the
# process's default search order.
ASIOPROBE_CASES += [
    dataclasses.replace(case, name=case.name.replace('version.dll', dll), planted_as=dll,
                        env=prefer_planted(dll))
    for dll in LOADED_BY_USER32 for case in ASIOPROBE_CASES
]

CASES = harness.with_isolate_column(ASIOPROBE_CASES) + [
    json_model.variant(case, utf8=True, extra_checks=[marked(False)])
    for case in ASIOPROBE_CASES
] + [
    # The planted DLL is what a statically imported VERSION.dll resolves
    # to: the cases above would see its mark.
    PlantingCase('planted version.dll beside a static import', [],
                 program='asioprobe-plantedhost.exe', stdout='version information: 0 bytes\n',
                 checks=[marked(True)]),
    # asioprobe's delay-load hook and import library load the system's.
    PlantingCase('planted version.dll beside a delayed import', [],
                 program='asioprobe-plantedhost-delayed.exe', compare_stdout=False,
                 checks=[marked(False), system_version_answered]),
    # The planted DLL is what user32 loads by name when it is imported
    # statically, before main, and not when asioprobe's hook loads it.
] + [
    PlantingCase(f'planted {dll} beside a static import of user32', [],
                 program='asioprobe-plantedhost.exe', compare_stdout=False,
                 planted_as=dll, env=prefer_planted(dll),
                 checks=[marked(True), system_version_answered])
    for dll in LOADED_BY_USER32
] + [
    PlantingCase(f'planted {dll} beside a delayed import of user32', [],
                 program='asioprobe-plantedhost-delayed.exe', compare_stdout=False,
                 planted_as=dll, env=prefer_planted(dll),
                 checks=[marked(False), system_version_answered])
    for dll in LOADED_BY_USER32
] + [
    # The driver does need its DLL: without it, it cannot be created. (Wine
    # 8 fails a DLL that does not load with E_ACCESSDENIED, Windows with
    # ERROR_MOD_NOT_FOUND, 0x8007007e.)
    PlantingCase('driver without its own DLL', ['-l', '2'],
                 registry_text=LINKED_REGISTRY, scripts={SAMPLE: SAMPLE_SCRIPT},
                 linked_driver='without its DLL', stdout=LINKED_HEAD + SEP,
                 stderr=f'@T Error: Fail to create driver {SAMPLE} instance.'
                        ' Error code 0x80070005.\n',
                 checks=[marked(False)]),
]


class PlantingTarget(harness.TargetWrapper):
    """The Wine target, running a PlantingCase as the module's docstring
    says; any other case as the target does."""

    def run(self, case, case_dir, registry_file, env):
        if not isinstance(case, PlantingCase):
            return self.target.run(case, case_dir, registry_file, env)
        test_build = os.path.dirname(self.target.testdriver)
        program = (os.path.join(test_build, case.program) if case.program
                   else self.target.asioprobe)
        bin_dir = os.path.join(case_dir, 'bin')
        os.makedirs(bin_dir)
        shutil.copy(program, bin_dir)
        shutil.copy(os.path.join(test_build, 'asioprobe-planted.dll'),
                    os.path.join(bin_dir, case.planted_as))
        if case.linked_driver:
            drv_dir = os.path.join(case_dir, 'drv')
            os.makedirs(drv_dir)
            shutil.copy(os.path.join(test_build, LINKED_DRIVER), drv_dir)
            if case.linked_driver == 'with its DLL':
                shutil.copy(os.path.join(test_build, LINKED_LIB), drv_dir)
            for name in os.listdir(case_dir):
                if name.endswith('.script'):
                    shutil.copy(os.path.join(case_dir, name), drv_dir)
        # The target runs its exe; the cases run one at a time.
        exe = self.target.exe
        self.target.exe = self.target.windows_path(
            os.path.join(bin_dir, os.path.basename(program)))
        try:
            return self.target.run(case, case_dir, registry_file, env)
        finally:
            self.target.exe = exe
