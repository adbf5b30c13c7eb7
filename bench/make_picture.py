import sys, struct
# make_picture.py ppm|bmprle|bmp24 WIDTH HEIGHT > file
# make_picture.py emfpairs COLUMNS ROWS > file: an EMF of COLUMNS x ROWS small bitmaps, each drawn
# as a 1-bit mask (STRETCHDIBITS, SRCPAINT) then a 24-bit picture over it (SRCAND), as office
# programs write transparent bitmaps.
kind, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
out = sys.stdout.buffer

def emf_pairs(columns, rows, side=16):
    def dib(bits_per_pixel, palette, pixels):
        header = struct.pack('<IiiHHIIiiII', 40, side, side, 1, bits_per_pixel, 0, len(pixels), 2835, 2835,
                             len(palette) // 4, 0)
        return header + palette, pixels
    mask_row = bytes((0x0F, 0xF0, 0, 0))  # 16 pixels of 1 bit, padded to 4 bytes
    mask = dib(1, b'\0\0\0\0\xff\xff\xff\0', mask_row * side)
    def picture(n):
        return dib(24, b'', bytes(((n * 7 + y) % 256, (n * 3) % 256, (x * 16) % 256)[c]
                                  for y in range(side) for x in range(side) for c in range(3)))
    def stretch(x, y, info, bits, rop):
        info_at = 80
        bits_at = info_at + len(info)
        fields = struct.pack('<4i4i4I2I2I', 0, 0, 0, 0, x, y, 0, 0, side, side, info_at, len(info), bits_at,
                             len(bits), 0, rop) + struct.pack('<ii', side, side)
        body = fields + info + bits
        return struct.pack('<II', 81, 8 + len(body)) + body
    records = []
    for n in range(columns * rows):
        x, y = (n % columns) * side, (n // columns) * side
        records.append(stretch(x, y, *mask, 0x00EE0086))
        records.append(stretch(x, y, *picture(n), 0x008800C6))
    width, height = columns * side, rows * side
    frame = (0, 0, int(width * 2540 / 96 + 0.5), int(height * 2540 / 96 + 0.5))
    eof = struct.pack('<5I', 14, 20, 0, 16, 20)
    body = b''.join(records)
    total = 108 + len(body) + len(eof)
    header = struct.pack('<II4i4iIIIIHHIIIiiiiIII', 1, 108, 0, 0, width - 1, height - 1, *frame, 0x464D4520,
                         0x10000, total, len(records) + 2, 0, 0, 0, 0, 0, 960, 960, 254, 254, 0, 0, 0)
    return header + struct.pack('<ii', 0, 0) + body + eof

if kind == 'emfpairs':
    out.write(emf_pairs(w, h))
    sys.exit(0)
def level(v): return (v % 6) * 51
cols = [(level(x >> 6), level(x >> 9)) for x in range(w)]
if kind == 'bmp24':
    # 24-bit uncompressed BMP, rows bottom-up, each padded to four bytes
    pad = b'\0' * (-3 * w % 4)
    rows = [bytes(v for (r, b) in cols for v in (b, level(g), r)) + pad for g in range(6)]
    bits = (3 * w + len(pad)) * h
    out.write(b'BM' + struct.pack('<IHHI', 54 + bits, 0, 0, 54))
    out.write(struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, bits, 2835, 2835, 0, 0))
    for y in range(h - 1, -1, -1): out.write(rows[(y >> 6) % 6])
elif kind == 'ppm':
    out.write(b'P6\n%d %d\n255\n' % (w, h))
    rows = [bytes(v for (r, b) in cols for v in (r, level(g), b)) for g in range(6)]
    for y in range(h): out.write(rows[(y >> 6) % 6])
else:
    # 8-bit palette BMP, RLE8: colour index r*36 + g*6 + b (levels 0..5)
    def row(g):
        idx = [ (r // 51) * 36 + g * 6 + (b // 51) for (r, b) in cols]
        data = bytearray(); x = 0
        while x < w:
            n = 1
            while x + n < w and n < 255 and idx[x + n] == idx[x]: n += 1
            data += bytes((n, idx[x])); x += n
        return bytes(data + b'\x00\x00')
    rows = [row(g) for g in range(6)]
    bits = b''.join(rows[(y >> 6) % 6] for y in range(h - 1, -1, -1)) + b'\x00\x01'
    palette = b''.join(bytes((b * 51, g * 51, r * 51, 0)) for r in range(6) for g in range(6) for b in range(6))
    palette += b'\x00' * (1024 - len(palette))
    offset = 14 + 40 + 1024
    out.write(b'BM' + struct.pack('<IHHI', offset + len(bits), 0, 0, offset))
    out.write(struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 1, len(bits), 2835, 2835, 256, 0))
    out.write(palette + bits)
