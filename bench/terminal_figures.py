#!/usr/bin/env python3
"""Whole-program figures of the terminal back end.

Starts bmlevel on a pseudo-terminal in a folder of demo saves and reports:
the bytes of the first complete frame, the bytes of one bar move (Down in
the level menu), and the CPU time and context switches over a wait in a
menu. Usage: bench/terminal_figures.py BMLEVEL DEMO_SAVES_TOOL [--idle S]
[--term NAME] [--colorterm VALUE]
"""
import argparse
import os
import pty
import select
import signal
import struct
import subprocess
import fcntl
import tempfile
import termios
import time


def read_until_quiet(fd, quiet=0.3, limit=10.0):
    """Everything the program writes until it has been silent for `quiet` s."""
    data = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def cpu_and_switches(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime + stime
    switches = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if "ctxt_switches" in line:
                name, value = line.split(":")
                switches[name.strip()] = int(value)
    return ticks / os.sysconf("SC_CLK_TCK"), switches


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bmlevel")
    parser.add_argument("demo_saves")
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--term", default="xterm-256color")
    parser.add_argument("--colorterm", default="")
    args = parser.parse_args()
    args.bmlevel = os.path.abspath(args.bmlevel)
    args.demo_saves = os.path.abspath(args.demo_saves)

    folder = tempfile.mkdtemp(prefix="bmlevel-figures-")
    subprocess.run([args.demo_saves, folder], check=True, stdout=subprocess.DEVNULL)
    env = {"TERM": args.term, "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"}
    if args.colorterm:
        env["COLORTERM"] = args.colorterm

    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(folder)
        os.execve(args.bmlevel, [args.bmlevel], env)

    first = read_until_quiet(fd)
    os.write(fd, b"0")
    read_until_quiet(fd)
    os.write(fd, b"\x1b[B")
    move = read_until_quiet(fd)

    cpu0, sw0 = cpu_and_switches(pid)
    deadline = time.monotonic() + args.idle
    idle_bytes = 0
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if ready:
            idle_bytes += len(os.read(fd, 65536))
    cpu1, sw1 = cpu_and_switches(pid)

    os.write(fd, b"\x03")
    read_until_quiet(fd, quiet=2.0)
    _, status = os.waitpid(pid, 0)

    print(f"terminal            {args.term}{' COLORTERM=' + args.colorterm if args.colorterm else ''}")
    print(f"first frame         {len(first)} bytes")
    print(f"bar move (Down)     {len(move)} bytes")
    print(f"idle {args.idle:.0f} s in a menu   CPU {cpu1 - cpu0:.3f} s, "
          f"voluntary switches {sw1['voluntary_ctxt_switches'] - sw0['voluntary_ctxt_switches']}, "
          f"involuntary {sw1['nonvoluntary_ctxt_switches'] - sw0['nonvoluntary_ctxt_switches']}, "
          f"output {idle_bytes} bytes")
    print(f"exit status         {os.waitstatus_to_exitcode(status)}")


if __name__ == "__main__":
    main()
