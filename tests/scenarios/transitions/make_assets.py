#!/usr/bin/env python3
# Writes the images of the transition and animation scenarios (run once; the PNGs are committed).
import struct, zlib

def png(name, width, height, channels, pixel):
    kind = {1: 0, 3: 2, 4: 6}[channels]
    raw = b''.join(b'\0' + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data))
    with open(name, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, kind, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

for name, colour in (('white', (255, 255, 255)), ('red', (255, 0, 0)), ('black', (0, 0, 0))):
    png(name + '.png', 320, 240, 3, lambda x, y, c=colour: c)
# The wipe's rule: dark on the left, so the new picture comes in from the left.
png('rule.png', 320, 240, 1, lambda x, y: (x * 255 // 319,))
# A rule of the wrong size.
png('bad.png', 160, 120, 1, lambda x, y: (x,))
# The cross-fade over a layer that stays: a picture, and a layer no pixel of which shows.
png('../crossfade/red.png', 320, 240, 3, lambda x, y: (255, 0, 0))
png('../crossfade/clear.png', 8, 8, 4, lambda x, y: (0, 0, 0, 0))
# reset's fade: the first start's picture, and the second's.
png('../resetfade/red.png', 320, 240, 3, lambda x, y: (255, 0, 0))
png('../resetfade/blue.png', 320, 240, 3, lambda x, y: (0, 0, 255))
# load's transitions: the picture before the load, the saved one, and the wipe's rule.
png('../loadfade/red.png', 320, 240, 3, lambda x, y: (255, 0, 0))
png('../loadfade/blue.png', 320, 240, 3, lambda x, y: (0, 0, 255))
png('../loadfade/rule.png', 320, 240, 1, lambda x, y: (x * 255 // 319,))
# The animation's frames.
for name, colour in (('f_red', (255, 0, 0)), ('f_green', (0, 255, 0)), ('f_blue', (0, 0, 255))):
    png('../anime/' + name + '.png', 40, 40, 3, lambda x, y, c=colour: c)
