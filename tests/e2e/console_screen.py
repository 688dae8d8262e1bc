"""What a terminal shows after Wine's console wrote to it.

Under a pseudo-terminal, Wine gives a program a console of its own and
draws that console on the terminal with a few escape sequences. This turns
such a recording back into the lines the console displayed, so that it can
be compared with the text the program wrote. Only the sequences Wine is
known to send are understood; any other one is an error, never skipped.
"""

import re

SEQUENCE = re.compile(r'\x1b\[([0-9;?]*)([A-Za-z])')


class UnknownSequence(ValueError):
    pass


def render(recording):
    """The lines of the screen, trailing blanks dropped, joined with LF."""
    lines = [[]]
    row = col = 0

    def put(char):
        line = lines[row]
        while len(line) <= col:
            line.append(' ')
        line[col] = char

    pos = 0
    while pos < len(recording):
        char = recording[pos]
        if char == '\x1b':
            match = SEQUENCE.match(recording, pos)
            if not match:
                raise UnknownSequence(repr(recording[pos:pos + 12]))
            params, final = match.groups()
            if final in 'hl' and params == '?25':
                pass  # the cursor hidden while drawing, shown again
            elif final == 'K' and params in ('', '0'):
                del lines[row][col:]
            elif final == 'C':
                col += int(params or '1')
            else:
                raise UnknownSequence(match.group(0)[1:])
            pos = match.end()
            continue
        if char == '\r':
            col = 0
        elif char == '\n':
            row += 1
            if row == len(lines):
                lines.append([])
        else:
            put(char)
            col += 1
        pos += 1
    text = '\n'.join(''.join(line).rstrip() for line in lines)
    return text.rstrip('\n') + '\n' if text.strip() else ''


WIDTH = 80


def as_displayed(text):
    """How the console shows text: tabs to the next multiple of 8 columns,
    a line longer than the console's 80 columns wrapped, trailing blanks
    invisible."""
    lines = []
    for line in text.expandtabs(8).split('\n'):
        lines += [line[start:start + WIDTH] for start in range(0, len(line), WIDTH)] or ['']
    joined = '\n'.join(line.rstrip() for line in lines)
    return joined.rstrip('\n') + '\n' if joined.strip() else ''
