import sys, struct
# make_picture.py ppm|bmprle WIDTH HEIGHT > file
kind, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
out = sys.stdout.buffer
def level(v): return (v % 6) * 51
cols = [(level(x >> 6), level(x >> 9)) for x in range(w)]
if kind == 'ppm':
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
