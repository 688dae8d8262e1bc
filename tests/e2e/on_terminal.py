#!/usr/bin/env python3
"""python3 on_terminal.py MODE RECORD COMMAND...: runs COMMAND with its
standard error, in MODE 'terminal', on a pseudo-terminal of its own (and its
standard output too in MODE 'screen'), and writes all that the terminal
received to RECORD; in MODE 'file', standard error goes to RECORD itself.
Standard input, and output but in 'screen', stay as given. Exits with
COMMAND's status."""

import os
import pty
import subprocess
import sys
import termios


def main():
    mode, record, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    if mode == 'file':
        with open(record, 'wb') as err:
            return subprocess.run(command, stderr=err).returncode
    master, slave = pty.openpty()
    # Line ends as a user's terminal writes them: LF as CR LF.
    attributes = termios.tcgetattr(slave)
    attributes[1] |= termios.OPOST | termios.ONLCR
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    stdout = slave if mode == 'screen' else None
    child = subprocess.Popen(command, stdout=stdout, stderr=slave)
    os.close(slave)
    received = b''
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO: every end of the terminal is closed
            break
        if not chunk:
            break
        received += chunk
    os.close(master)
    with open(record, 'wb') as f:
        f.write(received)
    return child.wait()


if __name__ == '__main__':
    sys.exit(main())
