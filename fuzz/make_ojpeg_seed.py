#!/usr/bin/env python3
"""Writes an old-style JPEG TIFF (compression 6) around a JFIF file, the way early writers
did: the whole JPEG is the one strip and the JPEGInterchangeFormat tags point at it.
  python3 make_ojpeg_seed.py base.jpg 24 16 old-jpeg.tif   (base.jpg: convert base.png -quality 80)"""
import struct
import sys

jpeg = open(sys.argv[1], "rb").read()
width, height = int(sys.argv[2]), int(sys.argv[3])
entries = [  # tag, type (3 short, 4 long), count, value or offset
    (256, 4, 1, width), (257, 4, 1, height), (258, 3, 3, None), (259, 3, 1, 6), (262, 3, 1, 6),
    (273, 4, 1, None), (277, 3, 1, 3), (278, 4, 1, height), (279, 4, 1, len(jpeg)),
    (513, 4, 1, None), (514, 4, 1, len(jpeg)), (530, 3, 2, None),
]
ifd_size = 2 + 12 * len(entries) + 4
bits_at = 8 + ifd_size
jpeg_at = bits_at + 6
out = bytearray(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)))
for tag, kind, count, value in entries:
    if tag == 258:
        field = struct.pack("<I", bits_at)
    elif tag in (273, 513):
        field = struct.pack("<I", jpeg_at)
    elif tag == 530:
        field = struct.pack("<HH", 2, 2)
    elif kind == 3:
        field = struct.pack("<HH", value, 0)
    else:
        field = struct.pack("<I", value)
    out += struct.pack("<HHI", tag, kind, count) + field
out += struct.pack("<I", 0) + struct.pack("<HHH", 8, 8, 8) + jpeg
open(sys.argv[4], "wb").write(out)
