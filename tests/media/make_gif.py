#!/usr/bin/env python3
"""Writes an animated GIF test picture: FRAMES frames of WIDTH x HEIGHT, a bar moving across.

Usage: make_gif.py OUT FRAMES WIDTH HEIGHT
Pixels go out as literal LZW codes with a clear code before the table would widen them, which
every decoder reads; the file is larger than a compressed one, which the tests do not mind.
"""
import struct
import sys

PALETTE = [(0x26, 0x32, 0x38), (0xff, 0xc1, 0x07), (0x03, 0xa9, 0xf4), (0xe9, 0x1e, 0x63)]
MIN_CODE_SIZE = 7  # 128 palette entries; codes stay 8 bits wide between clears
CLEAR, END = 1 << MIN_CODE_SIZE, (1 << MIN_CODE_SIZE) + 1
RUN = (1 << (MIN_CODE_SIZE + 1)) - END - 2  # literals after a clear before the width would grow


def lzw(pixels):
    bits, count, out = 0, 0, bytearray()

    def emit(code):
        nonlocal bits, count
        bits |= code << count
        count += MIN_CODE_SIZE + 1
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8

    for start in range(0, len(pixels), RUN):
        emit(CLEAR)
        for pixel in pixels[start:start + RUN]:
            emit(pixel)
    emit(END)
    if count:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return blocks + b"\x00"


def frame(index, frames, width, height):
    bar = max(1, width // frames)
    left = index * bar
    colour = 1 + index % (len(PALETTE) - 1)
    return [colour if left <= x < left + bar else 0 for y in range(height) for x in range(width)]


def main():
    out, frames, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    palette = b"".join(bytes(c) for c in PALETTE) + b"\x00" * 3 * (128 - len(PALETTE))
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF0 | (MIN_CODE_SIZE - 1), 0, 0))
    data += palette
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop forever
    for index in range(frames):
        data += b"\x21\xf9\x04\x00" + struct.pack("<H", 10) + b"\x00\x00"  # 100 ms per frame
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        data += bytes([MIN_CODE_SIZE]) + sub_blocks(lzw(frame(index, frames, width, height)))
    data += b"\x3b"
    with open(out, "wb") as file:
        file.write(data)


if __name__ == "__main__":
    main()
