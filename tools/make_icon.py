#!/usr/bin/env python3
"""Draws the game's icon: a scope reticle over a dusk sky, as a 256 x 256 PNG (deterministic).

    tools/make_icon.py [--root DIR]     (writes DIR/data/icon.png; DIR defaults to the repository)

The window uses it as its icon and the installed desktop entry shows it.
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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/icon.png under this folder instead of the repository's (default: %(default)s)")
    out = os.path.join(parser.parse_args().root, "data", "icon.png")
    draw().save(out, optimize=True)
    print("wrote " + out)


if __name__ == "__main__":
    main()
