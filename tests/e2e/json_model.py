"""The --json report checked against the text report of the same case.

Every case runs a second time with --json (variant()). Its document must
parse, validate against docs/report.schema.json, and say what the case's
text report and log say: both are read into one small model of facts
(text_facts() from the expected standard output and error, json_facts()
from the document) and the two models must be equal. Standard error and
the exit status stay those of the text run.
"""

import dataclasses
import json
import os
import re

import jsonschema

SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                           '..', '..', 'docs', 'report.schema.json')
with open(SCHEMA_PATH, encoding='utf-8') as f:
    SCHEMA = json.load(f)
jsonschema.Draft202012Validator.check_schema(SCHEMA)
VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)

SEP = '=' * 70

# Log lines of the scan: the skipped driver's step, and what the line names.
SCAN_LINES = [
    (re.compile(r'Fail to open registry for ASIO driver (.*)'), 'openDriverKey', None),
    (re.compile(r'Cannot find CLSID for ASIO driver'), 'clsidValue', None),
    (re.compile(r'Cannot find registry key for CLSID=(.*)'), 'classKey', 'clsid'),
    (re.compile(r'Cannot find library for CLSID=(.*)'), 'inprocServer32', 'clsid'),
    (re.compile(r'Library (.*) doesnt exist\. Your registry are propably corrupted\.'),
     'library', 'path'),
]
SCAN_STEPS = {step for _, step, _ in SCAN_LINES}
TOP_LINES = {'Fail to find ASIO registry key.': 'asioKey',
             'Fail to open ASIO registry key.': 'openAsioKey'}
# The registry named could not be read: the document's error has the line.
# A bad line of a file that was read has no place in the document.
REGISTRY_LINE = re.compile(r"Can't read registry file '.*': .*")
BAD_LINE = re.compile(r"Can't read registry file '.*', line \d+: .*")


def is_registry_failure(line):
    return REGISTRY_LINE.fullmatch(line) is not None and BAD_LINE.fullmatch(line) is None
DRIVER_LINES = [
    (re.compile(r'Fail to create driver .* instance\. Error code 0x([0-9a-f]{8})\.'), 'create'),
    (re.compile(r'Unable to get channels count\.'), 'getChannels'),
    (re.compile(r'Unable to get buffer sizes\.'), 'getBufferSize'),
    (re.compile(r'Unable to get current sample rate\.'), 'getSampleRate'),
    (re.compile(r'Unable to get latencies'), 'getLatencies'),
    (re.compile(r'Fail to get (input|output) channel info\. Channel number (\d+)\.'),
     'getChannelInfo'),
]
INIT_LINE = re.compile(r'Fail to initialize (.*)\.')
# What became of a driver's process (--isolate), or of the run, which a
# driver ended.
PROCESS_LINES = [
    (re.compile(r'Driver ".*" could not be questioned: its process did not start \((.*)\)\.'),
     'start', ('message',)),
    (re.compile(r'Driver ".*" did not answer(?: in (\S+))? within (\d+) s; it was stopped\.'),
     'timeout', ('call', 'timeoutSeconds')),
    (re.compile(r'Driver ".*" did not finish within (\d+) s \(it had reached (\S+|the stream)'
                r'(?: of (?:input|output) channel \d+)?\); it was stopped\.'),
     'timeout', ('timeoutSeconds', 'call')),
    (re.compile(r'Driver ".*" crashed \(in a thread of its own\) between driver calls \((.*)\)\.'),
     'crash', ('message',)),
    (re.compile(r'Driver ".*" crashed(?: in (\S+|the stream))? \((.*)\)\.'), 'crash', ('call', 'message')),
    (re.compile(r'Driver ".*" ended the process(?: in (\S+))? before its report was complete'
                r'(?: \(exit status (-?\d+)\))?\.'), 'exit', ('call', 'exitStatus')),
]
NUMBERS = {'timeoutSeconds', 'exitStatus'}
# A --driver that matched no driver key.
UNMATCHED_LINE = re.compile(r'No ASIO driver is named "(.*)" or has that CLSID\.')
# --verbose: the driver's file, one line per listed driver.
FILE_LINE = re.compile(r'Driver "(?:.*)": (?:its file cannot be read|'
                       r'(\d+) bytes, modified ([^,]+?)((?:, .*)?))\.')
VERSION_TEXT = re.compile(r', (FileVersion|ProductVersion|ProductName|CompanyName) "(.*?)"'
                          r'(?=, (?:FileVersion|ProductVersion|ProductName|CompanyName) "|$)')


# --- the text report and its log -------------------------------------------

def file_facts(stderr):
    """The --verbose lines of the drivers' files, as the document's "file"
    objects, in the log's order."""
    files = []
    for line in stderr.split('\n'):
        match = FILE_LINE.fullmatch(line[len('@T '):]) if line.startswith('@T Driver "') else None
        if not match:
            continue
        size, modified, versions = match.groups()
        file = {} if size is None else {'size': int(size), 'modified': modified}
        for name, text in VERSION_TEXT.findall(versions or ''):
            file[name[0].lower() + name[1:]] = text
        files.append(file)
    return files


def log_facts(stderr):
    """(the top-level error step or None, the skipped drivers' errors, the
    listed drivers' errors, the --driver values that matched nothing), each
    in the order the log has them."""
    lines = [line[len('@T Error: '):] for line in stderr.split('\n')
             if line.startswith('@T Error: ')]
    top, skipped, failed, unmatched = None, [], [], []
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if line in TOP_LINES:
            top = TOP_LINES[line]
            continue
        if is_registry_failure(line):
            top = {'step': 'registry', 'message': line}
            continue
        match = UNMATCHED_LINE.fullmatch(line)
        if match:
            unmatched.append(match.group(1))
            continue
        match = INIT_LINE.fullmatch(line)
        if match and i < len(lines):
            failed.append({'step': 'init', 'message': lines[i]})
            i += 1
            continue
        for pattern, step, fields in PROCESS_LINES:
            match = pattern.fullmatch(line)
            if match:
                error = {'step': step}
                for field, value in zip(fields, match.groups()):
                    if value is not None:
                        error[field] = int(value) if field in NUMBERS else value
                failed.append(error)
                break
        if match:
            continue
        for pattern, step, field in SCAN_LINES:
            match = pattern.fullmatch(line)
            if match:
                error = {'step': step}
                if field:
                    error[field] = match.group(1)
                skipped.append(error)
                break
        else:
            for pattern, step in DRIVER_LINES:
                match = pattern.fullmatch(line)
                if match:
                    error = {'step': step}
                    if step == 'create':
                        error['hresult'] = '0x' + match.group(1).upper()
                    elif step == 'getChannelInfo':
                        error['direction'], error['channel'] = match.group(1), int(match.group(2))
                    failed.append(error)
                    break
    return top, skipped, failed, unmatched


def text_details(lines):
    """The detail block's lines as facts."""
    if not lines:
        return None
    values = {}
    it = iter(lines)

    def take(pattern):
        line = next(it)
        match = re.fullmatch(pattern, line)
        assert match, f'{line!r} is not {pattern!r}'
        return match.groups()

    values['version'] = int(*take(r'Version: (-?\d+)'))
    values['inputChannels'] = int(*take(r'Input channels: (-?\d+)'))
    values['outputChannels'] = int(*take(r'Output channels (-?\d+)'))
    values['bufferSizes'] = dict(zip(('min', 'max', 'preferred', 'granularity'), map(int, take(
        r'Buffer sizes: min (-?\d+), max (-?\d+), preferred (-?\d+), granularity (-?\d+)'))))
    values['sampleRate'] = take(r'Current sample rate: (.*)Hz')[0]
    rates = take(r'Supported rates: (.*)')[0]
    values['supportedRates'] = [int(r[:-2]) for r in rates.split(', ')] if rates else []
    values['outputReady'] = take(r'ASIOOutputReady: (supported|not supported)')[0] == 'supported'
    values['latencies'] = dict(zip(('input', 'output'), map(int, take(
        r'Latencies: input (-?\d+), output (-?\d+)'))))
    values['capabilities'] = []
    for _ in range(10):
        name, answer = take(r'(\w+): (Yes|No)')
        values['capabilities'].append((name, answer == 'Yes'))
    channels = []
    for line in it:
        direction, index, active = re.fullmatch(
            r'(Input|Output) channel (\d+) (active|not active)', line).groups()
        name = take(r'\tName: (.*)')[0]
        code, type_name = take(r'\tSample type: (-?\d+) \((.*)\)')
        group = int(*take(r'\tChannel group: (-?\d+)'))
        channels.append({'index': int(index), 'direction': direction.lower(),
                         'active': active == 'active', 'group': group, 'sampleType': int(code),
                         'sampleTypeName': None if type_name == '???' else type_name,
                         'name': name})
    if channels:
        values['channels'] = channels
    return values


def text_facts(stdout, stderr, level, cut=False):
    """What the text report and its log say, as the model. A report that a
    crash `cut` ends inside its last driver's block, which the document
    does not have: a driver's object is written once it is complete. The
    drivers' files are in the log only with --verbose."""
    top, skipped, failed, unmatched = log_facts(stderr)
    files = file_facts(stderr)
    if cut:
        # The line about the driver that took the run down: the document
        # ends before that driver.
        while failed and failed[-1]['step'] in ('crash', 'exit'):
            failed.pop()
    facts = {'error': top, 'skipped': skipped, 'failed': failed, 'drivers': [],
             'unmatched': unmatched}
    if stdout == 'Cannot find any ASIO driver.\n' or isinstance(top, dict):
        return facts
    lines = stdout.split('\n')
    assert lines.pop() == '', 'the report ends with a line break'
    if level < 1:
        facts['drivers'] = [{'name': line[len('Name: '):]} for line in lines]
        return facts
    assert re.fullmatch(r'Found \d+ ASIO driver\(s\)\.', lines[0]) and lines[1] == SEP
    block = []
    for line in lines[2:]:
        if line != SEP:
            block.append(line)
            continue
        driver = {'name': block[0][len('Name: '):], 'clsid': block[1][len('CLSID: '):],
                  'path': block[2][len('Path: '):]}
        if len(facts['drivers']) < len(files):
            driver['file'] = files[len(facts['drivers'])]
        rest = block[3:]
        view = re.fullmatch(r'View: (64|32)-bit', rest[0]) if rest else None
        if view:
            driver['view'] = int(view.group(1))
            rest = rest[1:]
        details = text_details(rest)
        if details is not None:
            driver['details'] = details
        facts['drivers'].append(driver)
        block = []
    assert cut or not block, f'lines after the last separator: {block}'
    return facts


# --- the document ----------------------------------------------------------

def visible(text):
    """A text of the document as the text report and the log write it:
    each control character but the tab (C0, DEL, C1) as \\x and two hex
    digits."""
    return ''.join(f'\\x{ord(c):02x}' if (ord(c) < 0x20 and c != '\t') or 0x7f <= ord(c) <= 0x9f
                   else c for c in text)


def logged_message(text):
    """A driver's message as its log line has it: without one line break
    at its end, and visible."""
    for end in ('\r\n', '\n', '\r'):
        if text.endswith(end):
            text = text[:-len(end)]
            break
    return visible(text)


def json_facts(document, with_files=False):
    """What the document says, as the same model; numbers as the text
    report prints them where it rounds. The drivers' files are taken
    `with_files` only: the log has them with --verbose."""
    error = document.get('error', {})
    facts = {'error': error if error.get('step') == 'registry' else error.get('step'),
             'skipped': [], 'failed': [], 'drivers': [],
             'unmatched': document.get('unmatchedDrivers', [])}
    for driver in document['drivers']:
        error = driver.get('error')
        if error and error['step'] in SCAN_STEPS:
            shown = {'step': error['step']}
            if error['step'] in ('classKey', 'inprocServer32'):
                shown['clsid'] = driver['clsid']
            if error['step'] == 'library':
                shown['path'] = visible(driver['path'])
            facts['skipped'].append(shown)
            continue
        if error:
            # messageBytes and the ASIO error have no line in the log:
            # cases_json checks them.
            shown = {key: error[key] for key in ('step', 'message', 'channel', 'direction', 'call',
                                                 'hresult', 'timeoutSeconds', 'exitStatus')
                     if key in error}
            if 'message' in shown:
                shown['message'] = logged_message(shown['message'])
            facts['failed'].append(shown)
        # The text report has the CLSID from level 1, and shows a driver's
        # view only after its path.
        shown_keys = ('name', 'clsid', 'path', 'view') if document['level'] >= 1 else ('name',)
        listed = {key: visible(driver[key]) if isinstance(driver[key], str) else driver[key]
                  for key in shown_keys if key in driver}
        if with_files and 'file' in driver:
            listed['file'] = driver['file']
        if 'details' in driver:
            details = dict(driver['details'])
            rate = details['sampleRate']
            details['sampleRate'] = None if rate is None else '%.2f' % rate
            details['capabilities'] = list(details['capabilities'].items())
            # From level 3 the list is there, empty when the text report
            # has no channel lines; below it, never.
            # nameBytes has no line in the text report: cases_json checks it.
            if 'channels' in details:
                details['channels'] = [{key: visible(value) if key == 'name' else value
                                        for key, value in channel.items() if key != 'nameBytes'}
                                       for channel in details['channels']]
            if document['level'] >= 3:
                channels = details.setdefault('channels', None)
                if channels == []:
                    del details['channels']
            listed['details'] = details
        facts['drivers'].append(listed)
    return facts


def same_text(json_text, shown, utf8):
    """A text of the document against the report's line: equal, where the
    locale can show every character; otherwise each character beyond ASCII
    stands for what transliteration made of it."""
    if utf8 or json_text == shown:
        return json_text == shown
    pattern = ''.join(re.escape(c) if ord(c) < 128 else '.{1,8}?' for c in json_text)
    return re.fullmatch(pattern, shown, re.S) is not None


def differences(expected, actual, utf8, where=''):
    """The places where the two models differ."""
    if isinstance(expected, dict) and isinstance(actual, dict):
        found = []
        for key in sorted(set(expected) | set(actual)):
            if key not in expected or key not in actual:
                found.append(f'{where}.{key}: text {expected.get(key, "(none)")!r}, '
                             f'json {actual.get(key, "(none)")!r}')
            else:
                found += differences(expected[key], actual[key], utf8, f'{where}.{key}')
        return found
    if isinstance(expected, (list, tuple)) and isinstance(actual, (list, tuple)):
        if len(expected) != len(actual):
            return [f'{where}: text has {len(expected)}, json {len(actual)}: '
                    f'{expected!r} / {actual!r}']
        found = []
        for index, (a, b) in enumerate(zip(expected, actual)):
            found += differences(a, b, utf8, f'{where}[{index}]')
        return found
    if isinstance(expected, str) and isinstance(actual, str):
        return [] if same_text(actual, expected, utf8) else [
            f'{where}: text {expected!r}, json {actual!r}']
    return [] if expected == actual and type(expected) is type(actual) else [
        f'{where}: text {expected!r}, json {actual!r}']


def level_of(args):
    """The dump level the arguments ask for, as the tool reads them: 1, or
    2 with --stream, unless a level is given."""
    level = 2 if any(arg.startswith('--stream') for arg in args) else 1
    for i, arg in enumerate(args):
        match = re.fullmatch(r'(?:-l|/l|--level=)(-?\d+)', arg)
        if match:
            level = int(match.group(1))
        elif arg in ('-l', '/l') and i + 1 < len(args):
            level = int(args[i + 1])
    return 1 if level < 0 else level


def views_of(args):
    """The registry views that --view asks for, as the document lists them;
    None without it."""
    views = None
    for arg in args:
        if arg.startswith('--view='):
            views = {'64': [64], '32': [32], 'all': [64, 32]}.get(arg[len('--view='):])
    return views


def check_document(run, utf8):
    """The run's document: parses, validates, and has the text run's facts."""
    try:
        document, cut = json.loads(run.stdout), False
    except ValueError:
        # What a driver that ends the run leaves: the head and the complete
        # drivers before it.
        try:
            document, cut = json.loads(run.stdout + '\n  ]\n}\n'), True
        except ValueError as error:
            return f'standard output is no JSON document ({error}):\n{run.stdout}'
        if run.status == 0:
            return f'the document is cut short, yet the status is 0:\n{run.stdout}'
    problems = [f'schema: {error.message} at {list(error.absolute_path)}'
                for error in VALIDATOR.iter_errors(document)]
    if problems:
        return '\n'.join(problems)
    level = level_of(run.case.args)
    if document['level'] != level:
        return f'level {document["level"]}, asked for {level}'
    views = views_of(run.case.args)
    if document.get('views') != views:
        return f'views {document.get("views")!r}, asked for {views!r}'
    expected = text_facts(run.expected_stdout, run.expected_stderr, level, cut)
    found = differences(expected, json_facts(document, '--verbose' in run.case.args), utf8)
    return 'the document and the text report differ:\n' + '\n'.join(found) if found else None


def utf8_locale(case):
    return 'UTF-8' in case.env.get('LC_ALL', 'C')


def variant(case, utf8=None, extra_checks=()):
    """The case run with --json and checked against its text report. A
    case whose run prints no report (usage, a command-line error) prints
    nothing on standard output with --json either."""
    if utf8 is None:
        utf8 = utf8_locale(case)
    args = ['--json'] + case.args
    # No report: the usage, an error, or the version, which is all it
    # prints with --json too; a registry that cannot be read has its document.
    failed_registry = any(is_registry_failure(line[len('@T Error: '):])
                          for line in case.stderr.split('\n') if line.startswith('@T Error: '))
    if case.status == 255 and not case.stdout and not failed_registry \
            or '--version' in case.args:
        return dataclasses.replace(case, name=case.name + ' (json)', args=args,
                                   checks=list(extra_checks))
    return dataclasses.replace(
        case, name=case.name + ' (json)', args=args, compare_stdout=False,
        checks=[lambda run: check_document(run, utf8)] + list(extra_checks))


def variants(cases, extra_checks):
    """The --json runs of the cases that have one, with the checks of
    `extra_checks` (by case name) added."""
    unknown = set(extra_checks) - {case.name for case in cases}
    if unknown:
        raise ValueError(f'extra --json checks for no case: {sorted(unknown)}')
    return [variant(case, extra_checks=extra_checks.get(case.name, ()))
            for case in cases if case.name not in NO_JSON_FORM]


# Cases whose --json run says other things, by design.
NO_JSON_FORM = {
    # The child's report goes to the parent, not to its standard output, so
    # it cannot find that closed.
    'isolated: closed standard output in init',
    # Its text report is checked by its end alone, so there is no whole
    # report to hold the document against.
    'isolated: a thread of the driver crashes between calls',
    # Its stream lines are checked in the text run; the model of the text
    # report has one driver's block before the lines it leaves out.
    'stream: a failing stream does not stop the next driver',
    'stream: a failing stream does not stop the next driver [--isolate]',
}
