"""Writes the PNG images stored in a Windows icon file as hicolor theme icons.

usage: ico_to_png.py ICON OUTPUT_DIR NAME

Every entry of the icon that holds a PNG (the icons of our own artwork do) becomes
OUTPUT_DIR/<size>x<size>/apps/NAME.png; an entry of width 0 is 256 pixels wide. Entries in
the older bitmap form are skipped. Fails when the icon holds no PNG at all.
"""

import os
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def main(icon_path, out_dir, name):
    with open(icon_path, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        sys.exit(f"{icon_path}: not an icon file")
    written = 0
    for i in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        image = data[offset:offset + size]
        if not image.startswith(PNG_SIGNATURE):
            continue
        side = width or 256
        folder = os.path.join(out_dir, f"{side}x{side}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(image)
        written += 1
    if written == 0:
        sys.exit(f"{icon_path}: no PNG images inside")


if __name__ == "__main__":
    main(*sys.argv[1:4])
