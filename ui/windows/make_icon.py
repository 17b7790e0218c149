"""make_icon.py PICTURE.bmp ICON.ico: the BMP that varirid-render draws (bottom-up, 24 or 32
bits a pixel) as a one-image Windows icon of 24 bits a pixel, with an empty mask."""
import struct
import sys

bmp = open(sys.argv[1], "rb").read()
offset = struct.unpack_from("<I", bmp, 10)[0]
width, height, _, bits = struct.unpack_from("<iiHH", bmp, 18)
if bits not in (24, 32) or not 0 < height <= 256 or not 0 < width <= 256:
    sys.exit(f"{sys.argv[1]}: not a bottom-up picture of 24 or 32 bits and at most 256x256")
source_row = (width * bits // 8 + 3) // 4 * 4
row = (width * 3 + 3) // 4 * 4
pixels = bytearray()
for y in range(height):
    line = bmp[offset + y * source_row:offset + (y + 1) * source_row]
    step = bits // 8
    for x in range(width):
        pixels += line[x * step:x * step + 3]
    pixels += bytes(row - width * 3)
mask = bytes((width + 31) // 32 * 4 * height)
# An icon's header counts the height of both the picture and its mask.
header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 24, 0, len(pixels) + len(mask), 0, 0, 0, 0)
image = header + bytes(pixels) + mask
entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 24, len(image), 6 + 16)
open(sys.argv[2], "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + image)
