#!/usr/bin/env python3
"""Build steps of the web site that need no package beyond Python's own.

  site.py icon SOURCE SIZE OUT
      The PNG icon of SIZE x SIZE pixels from SOURCE (icon.txt: palette
      lines, then one character a pixel), each pixel scaled up to a square.
  site.py css IN OUT
      The style sheet IN without its comments and the spaces nothing needs
      (none inside a quoted string), as the site serves it.
  site.py worker TEMPLATE OUT SITE NAME...
      The service worker from TEMPLATE, with the list of the site's files
      it keeps (NAME..., relative to SITE) and a cache name made of a hash
      of their bytes, so that every build whose files differ caches anew.
"""
import hashlib
import json
import struct
import sys
import zlib


def read_icon(path):
    palette, grid = {}, []
    with open(path, encoding="utf-8") as source:
        for line in source:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("colour "):
                _, character, rgb = line.split(" ")
                palette[character] = bytes.fromhex(rgb)
            else:
                grid.append(line)
    if not grid or any(len(row) != len(grid[0]) for row in grid) or len(grid) != len(grid[0]):
        sys.exit(f"site.py: {path}: the pixels are not a square")
    for row in grid:
        for character in row:
            if character not in palette:
                sys.exit(f"site.py: {path}: {character!r} has no colour")
    return palette, grid


def png(width, height, rows):
    """An 8-bit RGB PNG of the given rows (bytes of width * 3 each)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + row for row in rows)  # filter 0 on every row
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def icon(source, size, out):
    palette, grid = read_icon(source)
    pixels = len(grid)
    size = int(size)
    if size % pixels:
        sys.exit(f"site.py: {size} px is not a whole multiple of the icon's {pixels} pixels")
    scale = size // pixels
    rows = []
    for line in grid:
        row = b"".join(palette[character] * scale for character in line)
        rows.extend([row] * scale)
    with open(out, "wb") as file:
        file.write(png(size, size, rows))


def css(source, out):
    with open(source, encoding="utf-8") as file:
        text = file.read()
    pieces, i = [], 0
    while i < len(text):
        character = text[i]
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                sys.exit(f"site.py: {source}: a comment is not closed")
            i = end + 2
            pieces.append(" ")
        elif character in "\"'":
            end = i + 1
            while end < len(text) and text[end] != character:
                end += 2 if text[end] == "\\" else 1
            if end >= len(text):
                sys.exit(f"site.py: {source}: a string is not closed")
            pieces.append(text[i:end + 1])
            i = end + 1
        elif character.isspace():
            pieces.append(" ")
            i += 1
        else:
            pieces.append(character)
            i += 1
    # Spaces around { } ; , > and after : mean nothing (a space before : may
    # be a descendant's, and stays); a ; before } neither.
    tokens = [piece for piece in pieces if piece]
    joined = []
    for piece in tokens:
        if piece == " " and (not joined or joined[-1] == " " or joined[-1] in "{};,>:"):
            continue
        if piece in "{};,>" and joined and joined[-1] == " ":
            joined.pop()
        if piece == "}" and joined and joined[-1] == ";":
            joined.pop()
        joined.append(piece)
    with open(out, "w", encoding="utf-8") as file:
        file.write("".join(joined).strip() + "\n")


def worker(template, out, site, names):
    digest = hashlib.sha256()
    for name in sorted(names):
        with open(f"{site}/{name}", "rb") as file:
            data = file.read()
        digest.update(name.encode() + b"\0" + str(len(data)).encode() + b"\0" + data)
    with open(template, encoding="utf-8") as file:
        text = file.read()
    # "./" is the page as the start URL and a folder's address ask for it.
    files = ["./"] + sorted(names)
    text = text.replace("@CACHE_VERSION@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(files))
    with open(out, "w", encoding="utf-8") as file:
        file.write(text)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "icon":
        icon(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "css":
        css(*sys.argv[2:])
    elif len(sys.argv) >= 5 and sys.argv[1] == "worker":
        worker(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        sys.exit(__doc__)
