#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

Each seed is laid out the way the target reads its input through
FuzzedDataProvider: numbers are taken from the end of the input, byte runs
and strings from the front. The seeds are starting points only (real saves,
every escape command, every key form); the fuzzer goes on from them.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Input:
    """Builds an input as FuzzedDataProvider will take it apart."""

    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order the numbers are taken

    def number(self, value, low, high, size=1):
        """A number in [low, high] of an integer type of `size` bytes."""
        span = high - low
        offset, used = value - low, []
        shift = 0
        while shift < size * 8 and (span >> shift) > 0:
            used.append(0)
            shift += 8
        # The provider builds the value from the bytes taken, first byte highest.
        for i in range(len(used)):
            used[i] = (offset >> (8 * (len(used) - 1 - i))) & 0xFF
        self.back += bytes(used)

    def byte(self, value):
        self.number(value, 0, 255)

    def boolean(self, value):
        self.byte(1 if value else 0)

    def raw(self, data):
        self.front += data

    def string(self, text):
        """A random-length string: a backslash is doubled, one ends it."""
        self.front += text.replace(b"\\", b"\\\\") + b"\\n"

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def save(name, level, difficulty, seed=0):
    """A 131-byte save laid out as the game writes it."""
    data = bytearray((0x80 + (i * 7 + seed * 13) % 127) for i in range(131))
    data[0:4] = b"BMSV"
    data[4:8] = bytes([0x34, 0x12, 1, 0])
    data[8:41] = name[:32].ljust(33, b"\0")
    data[49], data[50] = level, 0
    data[79], data[81], data[82] = 3, 8 if difficulty == 1 else 4, difficulty
    return bytes(data)


def slots_seeds():
    full = [save(b"Snake Logan", 0, 1, 1), save(b"Jungle Run", 5, 2, 2), save(b"Exactly twenty-five chars", 20, 3, 3),
            save(b"A name of thirty-two characters!", 13, 1, 4), save(b"\x01\x1b[2J\x07\xff", 255, 200, 5), b""]
    cases = {
        "six-saves": [(1, s) for s in full],
        "short-files": [(1, full[0][:n]) for n in (0, 1, 48, 50, 81, 82)],
        "not-files": [(0, b""), (2, b""), (3, b""), (4, b""), (5, b""), (1, full[1])],
        "all-ff": [(1, b"\xff" * 131)] + [(0, b"")] * 5,
        "long-file": [(1, full[2] + bytes(range(256)))] + [(0, b"")] * 5,
    }
    kinds = {0: 200, 1: 0, 2: 220, 3: 221, 4: 222, 5: 223}  # absent, file, folder, two links, fifo
    for name, slots in cases.items():
        seed = Input()
        for kind, data in slots:
            seed.byte(kinds[kind])
            if kind == 1:
                seed.number(min(len(data), 140), 0, 140, size=8)
                seed.raw(data[:140])
        # The last file takes whatever is left at the front.
        for kind, data in reversed(slots):
            if kind == 1:
                seed.raw(data[140:])
                break
        yield name, seed.bytes()


def escape_seed(strings, windows, rows_index=0, columns=80, mono=False):
    seed = Input()
    seed.boolean(mono)
    seed.number(rows_index, 0, 5, size=8)
    seed.number(columns, 0, 132)
    seed.number(len(windows), 1, 4, size=4)
    for top, left, height, width, style, shadow in windows:
        seed.number(top, -1, 60, size=2)
        seed.number(left, -1, 132, size=2)
        seed.number(height, -1, 30, size=2)
        seed.number(width, -1, 90, size=2)
        seed.number(style, -1, 6, size=2)
        seed.byte(0x1F)
        seed.byte(0x4E)
        seed.byte(1 if shadow else 0)
        if shadow:
            seed.byte(0x07)
    if len(windows) > 1:
        seed.boolean(False)
    for op, text in strings:
        seed.byte(op)
        seed.number(0, -2, 64, size=2)
        seed.number(0, -2, 132, size=2)
        seed.byte(0x17)
        seed.string(text)
    return seed.bytes()


def escapes_seeds():
    esc = b"\x1b"
    window = [(5, 10, 8, 40, 0, True)]
    yield "colours", escape_seed([(0, esc + b"A\x1f" + esc + b"F\x04text " + esc + b"+" + esc + b"-" + esc + b"I"
                                      + esc + b"L" + esc + b"X" + esc + b"B\x30done")], window)
    yield "moves", escape_seed([(0, esc + b"R\x02" + esc + b"C\x05here\r\n\tTab\bback" + esc + b"R\x7f" + esc
                                     + b"C\xff")], window)
    yield "repeat-clear", escape_seed([(0, esc + b"D*\x10" + esc + b"D-\x85" + esc + b"EL" + esc + b"ES" + esc
                                            + b"EW" + esc + b"EQ" + esc + b"Z")], window)
    yield "cut-short", escape_seed([(0, b"abc" + esc + b"D*"), (1, esc + b"E"), (2, esc)], window)
    yield "wrap-scroll", escape_seed([(0, b"0123456789" * 40 + b"\n" * 12 + b"\a")], [(0, 0, 4, 9, 5, False)])
    yield "stack", escape_seed([(0, b"over the others" + esc + b"ES")],
                               [(0, 0, 24, 79, 2, False), (3, 5, 10, 50, 3, True), (8, 20, 6, 30, 1, True)])
    yield "mono-43", escape_seed([(0, esc + b"A\x70reverse" + esc + b"A\x0fbright")], window, rows_index=1,
                                 columns=80, mono=True)


def decoder_seed(reads, utf8=True):
    seed = Input()
    seed.boolean(utf8)
    for delay, data in reads:
        seed.number(delay, 0, 40, size=8)
        seed.number(len(data), 1, 64, size=8)
        seed.raw(data)
    return seed.bytes()


def decoder_seeds():
    yield "arrows", decoder_seed([(0, b"\x1b[A\x1b[B\x1bOC\x1bOD"), (5, b"\x1b[H\x1bOH\x1b[1~\x1b[7~"),
                                  (5, b"\x1b[F\x1bOF\x1b[4~\x1b[8~")])
    yield "keys", decoder_seed([(0, b"Hello 1\r\x03\x7f\t"), (3, b"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[Z"),
                                (3, b"\x1bOP\x1b[15~\x1b[21~\x1b[1;2A\x1b[1;5A")])
    yield "mouse", decoder_seed([(0, b"\x1b[<0;10;5M\x1b[<0;10;5m"), (9, b"\x1b[<2;80;25M\x1b[<35;1;1M"),
                                 (9, b"\x1b[<64;3;3M\x1b[M @@\x1b[M#@@")])
    yield "escape-alone", decoder_seed([(0, b"\x1b"), (30, b"[A"), (0, b"\x1b\x1b"), (40, b"x")])
    yield "utf8", decoder_seed([(0, "é€😀".encode()), (1, b"\xc3"), (1, b"A\xff\x80")])
    yield "latin", decoder_seed([(0, b"\xe9\x1b\xe9\x9b")], utf8=False)
    yield "paste", decoder_seed([(0, b"\x1b[200~0ahy\x1b[20"), (3, b"1~q\x1b[200~\x1b[A\x03\x1a\x1b[201"),
                                 (40, b"x\x1b[201"), (0, b"~\x1b[201~\x1b[200~")])


def menus_seed(mouse, in_window, keys):
    """A root of three items, one with a pull-down submenu, then keys."""
    seed = Input()
    seed.number(1, 0, 3, size=4)  # colour screen
    seed.boolean(mouse)
    seed.number(0 if in_window else 1, 0, 3, size=4)

    def menu(top, left, height, width, items, flags, sub_at=None, own_window=True):
        if own_window:
            seed.number(0, 0, 5, size=2)  # BOX_SINGLE
            seed.number(top, 0, 22, size=2)
            seed.number(left, 0, 74, size=2)
            seed.number(height, 0, 12, size=2)
            seed.number(width, 0, 40, size=2)
            seed.boolean(True)  # decorated
            seed.byte(0x1B)
            seed.byte(0x1F)
        seed.number(len(items), 1, 6, size=4)
        for i, (row, column, text, hotkey, item_flags, routine) in enumerate(items):
            seed.number(row, 0, height, size=2)
            seed.number(column, 0, width, size=2)
            seed.number(text, 0, 9, size=8)
            seed.number(hotkey, 0, 7, size=8)
            seed.number(1, 0, 15, size=4)  # a fresh tag
            seed.byte(item_flags)
            seed.byte(routine)
            if routine % 8 in (1, 2, 3, 4):
                seed.number(1, 0, 7, size=4)
            seed.number(0 if sub_at == i else 1, 0, 3, size=4)
            if sub_at == i:
                menu(top + 3, left + 4, 4, 20, [(0, 0, 2, 0, 0, 0), (1, 0, 3, 1, 2, 0), (2, 0, 1, 3, 0, 1)],
                     0x0A)
        seed.byte(flags)
        seed.number(0, 0, 30, size=2)
        seed.number(0, 0, 5, size=2)
        seed.byte(0x1F)
        seed.byte(0x4F)
        seed.number(1, 0, 7, size=4)
        seed.number(0, 0, 10, size=8)

    # In the caller's window (rows 6-18, columns 10-70) the interior is 11 x 59.
    menu(1, 5, 10 if in_window else 8, 58 if in_window else 40,
         [(0, 1, 2, 3, 1, 0), (1, 1, 4, 0, 0, 4), (2, 1, 5, 4, 4, 3)], 0x23, sub_at=0, own_window=not in_window)
    seed.number(0, 0, 60, size=8)
    for pick, value in keys:
        seed.byte(pick)
        if pick % 8 in (0, 1, 2):
            seed.number(value, 0, 9, size=8)
        elif pick % 8 == 3:
            seed.number(value, 0, 6, size=8)
        elif pick % 8 in (6, 7):  # a left click on the row and column packed in value
            seed.number(value // 100, 0, 24, size=2)
            seed.number(value % 100, 0, 79, size=2)
            seed.number(1, 0, 3, size=4)
            seed.boolean(True)
    return seed.bytes()


def menus_seeds():
    down, enter, escape, right, left, home, end = 5, 1, 0, 7, 6, 2, 3
    yield "pulldown-keys", menus_seed(False, False, [(0, down), (0, right), (0, left), (0, enter), (0, escape),
                                                     (0, down), (0, end), (0, home), (0, enter)])
    yield "hotkeys", menus_seed(False, False, [(3, 3), (3, 0), (3, 1), (0, enter)])
    yield "in-window", menus_seed(False, True, [(0, down), (0, enter), (0, escape), (0, escape)])
    # Clicks on the second item (screen row 3, column 8), beside the items, then keys.
    yield "mouse", menus_seed(True, False, [(6, 308), (7, 2070), (0, down), (0, enter)])


def main():
    for target, seeds in (("slots", slots_seeds()), ("escapes", escapes_seeds()), ("decoder", decoder_seeds()),
                          ("menus", menus_seeds())):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
