#!/usr/bin/env python3
"""Converts a binary PPM picture (P6, as QEMU's screendump writes it) to PNG.

Usage: tools/ppm_to_png.py INPUT.ppm OUTPUT.png

Only the standard library: the PNG is 8-bit RGB, each row unfiltered, the
pixels compressed with zlib at its best level.
"""
import struct
import sys
import zlib

MAX_SIDE = 16384  # no screen is larger; anything else is no picture of one


def read_header_fields(data, count):
    """The first `count` whitespace-separated fields and the offset after them
    (comments from '#' to the line's end skipped)."""
    fields, position = [], 0
    while len(fields) < count:
        while position < len(data) and data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            while position < len(data) and data[position:position + 1] not in (b"\n", b"\r"):
                position += 1
            continue
        start = position
        while position < len(data) and not data[position:position + 1].isspace():
            position += 1
        if start == position:
            raise ValueError("the PPM header ends early")
        fields.append(data[start:position])
    return fields, position + 1  # one whitespace byte ends the header


def read_ppm(data):
    """(width, height, RGB bytes) of a P6 picture with a maximum of 255."""
    fields, offset = read_header_fields(data, 4)
    if fields[0] != b"P6":
        raise ValueError("not a binary PPM (P6)")
    if not all(field.isdigit() and len(field) <= 5 for field in fields[1:]):
        raise ValueError("the PPM header's numbers do not parse")
    width, height, maximum = (int(field) for field in fields[1:])
    if not (0 < width <= MAX_SIDE and 0 < height <= MAX_SIDE) or maximum != 255:
        raise ValueError(f"a {width}x{height} picture of maximum {maximum} is not taken")
    pixels = data[offset:offset + width * height * 3]
    if len(pixels) != width * height * 3:
        raise ValueError("the PPM's pixels end early")
    return width, height, pixels


def png_chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def png_bytes(width, height, pixels):
    row_bytes = width * 3
    rows = b"".join(b"\x00" + pixels[row * row_bytes:(row + 1) * row_bytes]
                    for row in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))


def main(arguments):
    if len(arguments) != 3:
        print("usage: ppm_to_png.py INPUT.ppm OUTPUT.png", file=sys.stderr)
        return 2
    with open(arguments[1], "rb") as source:
        try:
            width, height, pixels = read_ppm(source.read())
        except ValueError as error:
            print(f"{arguments[1]}: {error}", file=sys.stderr)
            return 1
    with open(arguments[2], "wb") as target:
        target.write(png_bytes(width, height, pixels))
    print(f"wrote {arguments[2]} ({width}x{height})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
