#!/usr/bin/env python3
"""Draws the game's icons (deterministic PNGs): the game's icon, a scope reticle over a dusk sky (256 x 256),
and the sprites of the screens (data/sprites/): the padlock on locked level buttons (64 x 64).

    tools/make_icon.py [--root DIR]     (writes DIR/data/icon.png and DIR/data/sprites/*.png; DIR defaults to
                                         the repository)

The window uses the icon and the installed desktop entry shows it; an Image widget names a sprite by its file
name without ".png".
"""
import argparse
import os

from PIL import Image, ImageDraw


def draw(size=256):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = size / 2
    r = size * 0.47
    # The lens: a dusk gradient inside a circle, drawn as rings from the outside in.
    for i in range(int(r), 0, -1):
        t = i / r
        col = (int(40 + 180 * (1 - t)), int(60 + 90 * (1 - t)), int(90 + 40 * t), 255)
        d.ellipse([c - i, c - i, c + i, c + i], fill=col)
    # A hill line and a small figure on it: the target; clipped to the lens.
    scene = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    sd = ImageDraw.Draw(scene)
    sd.polygon([(c - r, c + r * 0.35), (c - r * 0.2, c + r * 0.1), (c + r * 0.5, c + r * 0.3), (c + r, c + r * 0.2),
               (c + r, c + r), (c - r, c + r)], fill=(30, 45, 35, 255))
    sd.ellipse([c + r * 0.08, c - r * 0.16, c + r * 0.2, c - r * 0.04], fill=(20, 20, 20, 255))
    sd.rectangle([c + r * 0.09, c - r * 0.05, c + r * 0.19, c + r * 0.2], fill=(20, 20, 20, 255))
    lens = Image.new("L", (size, size), 0)
    ImageDraw.Draw(lens).ellipse([c - r, c - r, c + r, c + r], fill=255)
    img.paste(scene, (0, 0), Image.composite(scene.getchannel("A"), lens, lens))
    # The reticle: ring, cross hairs with a gap, centre dot.
    w = max(2, size // 64)
    d.ellipse([c - r, c - r, c + r, c + r], outline=(15, 15, 15, 255), width=w * 3)
    gap = r * 0.12
    for a, b in (((c - r, c), (c - gap, c)), ((c + gap, c), (c + r, c)), ((c, c - r), (c, c - gap)),
                 ((c, c + gap), (c, c + r))):
        d.line([a, b], fill=(15, 15, 15, 255), width=w)
    d.ellipse([c - w * 1.5, c - w * 1.5, c + w * 1.5, c + w * 1.5], fill=(200, 30, 30, 255))
    return img


def padlock(size=64, scale=4):
    """A gold padlock with a steel shackle and a dark outline, on a clear background; drawn large and scaled
    down so that its edges are smooth."""
    big = size * scale
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    u = big / 64
    outline = (30, 26, 20, 255)
    # The shackle: a thick arch over the body, its outline first.
    for width, col in ((12 * u, outline), (7 * u, (176, 178, 184, 255))):
        pad = (width - 7 * u) / 2  # the outline reaches past both edges of the steel
        box = [18 * u - pad, 6 * u - pad, 46 * u + pad, 40 * u + pad]
        d.arc(box, 180, 360, fill=col, width=int(width))
        for x in (box[0] + width / 2 - 0.5, box[2] - width / 2 + 0.5):
            d.line([(x, 23 * u), (x, 32 * u)], fill=col, width=int(width))
    # The body with a darker band at its foot and a keyhole.
    d.rounded_rectangle([10 * u, 28 * u, 54 * u, 60 * u], radius=int(6 * u), fill=(222, 170, 40, 255),
                        outline=outline, width=int(3 * u))
    d.rectangle([13 * u, 52 * u, 51 * u, 56 * u], fill=(188, 136, 26, 255))
    d.ellipse([28 * u, 36 * u, 36 * u, 44 * u], fill=outline)
    d.polygon([(30 * u, 42 * u), (34 * u, 42 * u), (35.5 * u, 51 * u), (28.5 * u, 51 * u)], fill=outline)
    return img.resize((size, size), Image.LANCZOS)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/icon.png under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    out = os.path.join(root, "data", "icon.png")
    draw().save(out, optimize=True)
    print("wrote " + out)
    sprites = os.path.join(root, "data", "sprites")
    os.makedirs(sprites, exist_ok=True)
    for name, picture in (("padlock", padlock()),):
        path = os.path.join(sprites, name + ".png")
        picture.save(path, optimize=True)
        print("wrote " + path)


if __name__ == "__main__":
    main()
