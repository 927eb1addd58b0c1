#!/usr/bin/env python3
# Writes the small images of the render scenario (run once; the PNGs are committed).
import math, struct, zlib

def png(name, width, height, channels, pixel):
    kind = {1: 0, 3: 2, 4: 6}[channels]
    raw = b''.join(b'\0' + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data))
    with open(name, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, kind, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

# An opaque background: colour ramps with a checker, so filtering and offsets show.
png("bg.png", 320, 240, 3, lambda x, y: (x // 20 * 16, y // 15 * 16,
                                          200 if (x // 16 + y // 16) % 2 else 60))
# A sprite with alpha: a disc fading out to its edge, a dark border row and column for orientation.
def sprite(x, y):
    d = math.hypot(x - 31.5, y - 23.5)
    a = max(0, min(255, int(255 - d * 8)))
    if x < 4 or y < 3:
        return (255, 40, 40, 255)
    return (40, 220 - y * 2, 60 + x * 3, a)
png('sprite.png', 64, 48, 4, sprite)
# An opaque block: stripes, its top-left corner marked.
png('block.png', 40, 30, 3, lambda x, y: (250, 250, 250) if x < 5 and y < 5 else
    ((30, 90, 230) if (x // 4) % 2 else (240, 200, 40)))
# A mask the block's size: a horizontal ramp.
png('ramp.png', 40, 30, 1, lambda x, y: (x * 255 // 39,))
