#!/usr/bin/python3
"""Draws the ParaLoom artwork from scratch: the logo JPEG and the window icon.

The mark is a small piece of woven cloth on a dark tile: blue warp threads and orange weft
threads crossing over and under each other. The logo sets the mark beside the two-colour
wordmark "Para" + "Loom" with a superscript registered sign.

Outputs (committed to the repository; run this only when the artwork changes):
  src/lumenta/assets/orvel-logo-512.jpg   1615 x 773 pixels, white background
  src/lumenta/assets/orvel-mark.ico       the mark alone, 16 to 256 pixels

Needs Debian's python3-pil and a bold sans-serif system font (fonts-liberation2 or
fonts-dejavu). Usage: /usr/bin/python3 scripts/make-assets.py [output folder]
"""

import pathlib
import sys

from PIL import Image, ImageDraw, ImageFont

BLUE = (0x00, 0x80, 0xFF)
ORANGE = (0xFF, 0x80, 0x41)
INK = (0x10, 0x23, 0x3D)
WHITE = (0xFF, 0xFF, 0xFF)

LOGO_SIZE = (1615, 773)  # the aspect ratio the documents and the window rely on
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
SUPERSAMPLE = 4  # draw larger, then scale down: PIL's shapes have no anti-aliasing

FONT_CANDIDATES = (
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
)


def bold_font(size):
    for candidate in FONT_CANDIDATES:
        if pathlib.Path(candidate).exists():
            return ImageFont.truetype(candidate, size)
    sys.exit("make-assets: no bold sans-serif font found; install fonts-liberation2")


def draw_mark(size, threads):
    """The mark as an RGBA image of size x size pixels, without anti-aliasing.

    threads: number of warp and of weft threads (3 for large sizes, 2 for tiny icons so
    that the weave still reads at 16 pixels).
    """
    s = size
    image = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, s - 1, s - 1), radius=round(s * 0.22), fill=INK)

    margin = s * (0.17 if threads == 3 else 0.19)
    span = s - 2 * margin
    pitch = span / threads
    width = pitch * (0.46 if threads == 3 else 0.56)  # thread width
    gap = pitch * (0.075 if threads == 3 else 0.10)  # ink gap that shows which thread is on top
    centres = [margin + pitch * (i + 0.5) for i in range(threads)]
    start, end = margin * 0.5, s - margin * 0.5  # threads stop short of the tile edge

    half = width / 2
    for y in centres:  # weft: horizontal threads
        draw.rounded_rectangle((start, y - half, end, y + half), radius=half, fill=ORANGE)
    for x in centres:  # warp: vertical threads, on top everywhere for now
        draw.rounded_rectangle((x - half, start, x + half, end), radius=half, fill=BLUE)

    # Plain weave: at every second crossing the weft comes up over the warp. Each crossing
    # is redrawn with the upper thread whole and the lower one cut back by an ink gap; the
    # upper thread overshoots the cleared area by a pixel so that no seam shows.
    reach = half + gap
    for i, x in enumerate(centres):
        for j, y in enumerate(centres):
            if (i + j) % 2 == 1:
                draw.rectangle((x - reach, y - reach, x + reach, y + reach), fill=INK)
                draw.rectangle((x - reach - 1, y - half, x + reach + 1, y + half), fill=ORANGE)
            else:
                draw.rectangle((x - reach, y - reach, x + reach, y + reach), fill=INK)
                draw.rectangle((x - half, y - reach - 1, x + half, y + reach + 1), fill=BLUE)
    return image


def smooth_mark(size, threads=3):
    """The mark drawn large and scaled down to size x size with anti-aliased edges."""
    big = draw_mark(size * SUPERSAMPLE, threads)
    return big.resize((size, size), Image.LANCZOS)


def make_logo(path):
    k = SUPERSAMPLE
    w, h = LOGO_SIZE[0] * k, LOGO_SIZE[1] * k
    canvas = Image.new("RGB", (w, h), WHITE)

    mark_size = round(h * 0.64)
    mark = draw_mark(mark_size, 3)

    gap = h * 0.10
    side = w * 0.06  # white margin left and right
    # Size the wordmark so that mark, gap and wordmark fill the width between the margins.
    probe = bold_font(1000)
    draw = ImageDraw.Draw(canvas)
    probe_w = draw.textlength("ParaLoom", font=probe) * 1.07  # plus the registered sign
    font_size = round(1000 * (w - 2 * side - mark_size - gap) / probe_w)
    font = bold_font(font_size)
    small = bold_font(round(font_size * 0.36))
    para_w = draw.textlength("Para", font=font)
    loom_w = draw.textlength("Loom", font=font)
    reg_w = draw.textlength("\u00ae", font=small)
    # Height of the capitals above the baseline, to centre the word on the mark.
    cap_height = -font.getbbox("PL", anchor="ls")[1]
    reg_gap = h * 0.012

    text_w = para_w + loom_w + reg_gap + reg_w
    total = mark_size + gap + text_w
    x0 = (w - total) / 2
    mark_y = (h - mark_size) / 2
    canvas.paste(mark, (round(x0), round(mark_y)), mark)

    # The word has no descenders: centring its capitals on the mark balances it.
    baseline = h / 2 + cap_height / 2
    tx = x0 + mark_size + gap
    draw.text((tx, baseline), "Para", font=font, fill=BLUE, anchor="ls")
    draw.text((tx + para_w, baseline), "Loom", font=font, fill=ORANGE, anchor="ls")
    reg_top = baseline - cap_height
    draw.text((tx + para_w + loom_w + reg_gap, reg_top), "\u00ae", font=small, fill=INK,
              anchor="lt")

    canvas.resize(LOGO_SIZE, Image.LANCZOS).save(path, "JPEG", quality=90, optimize=True,
                                                 subsampling=0)


def make_icon(path):
    images = [smooth_mark(n, 2 if n <= 24 else 3) for n in ICON_SIZES]
    largest = images[-1]
    # Pillow writes each requested size from the base image unless it is given ready-made
    # frames; hand it the hand-tuned small sizes too.
    largest.save(path, "ICO", sizes=[(n, n) for n in ICON_SIZES], append_images=images[:-1])


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "src" / "lumenta" / "assets"
    out.mkdir(parents=True, exist_ok=True)
    make_logo(out / "orvel-logo-512.jpg")
    make_icon(out / "orvel-mark.ico")
    print(f"make-assets: wrote {out / 'orvel-logo-512.jpg'} and {out / 'orvel-mark.ico'}")


if __name__ == "__main__":
    main()
