#!/usr/bin/env python3
"""Draws the game's icons (deterministic PNGs): the game's icon, a scope reticle over a dusk sky (256 x 256),
and the sprites of the screens (data/sprites/): the padlock on locked level buttons (64 x 64), the icons on the
menus' buttons (64 x 64, white on clear with a dark rim: play, settings, sound on and off, rate, more games,
quit, back, accept, buy, upgrade), the logo (the reticle and the name, 1024 x 256) and the shade laid over the
menus' scene (dark at the edges and the foot, clear in the middle).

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


def icon(name, size=64, scale=4):
    """One button icon: a white glyph with a dark rim, drawn large and scaled down."""
    big = size * scale
    u = big / 64
    glyph = Image.new("L", (big, big), 0)
    d = ImageDraw.Draw(glyph)
    W = 255
    if name == "play":
        d.polygon([(20 * u, 12 * u), (52 * u, 32 * u), (20 * u, 52 * u)], fill=W)
    elif name == "settings":
        import math
        teeth = []
        for k in range(16):
            a = math.pi * 2 * k / 16
            r = 27 if k % 2 == 0 else 20
            for da in (-0.16, 0.16):
                teeth.append((32 * u + r * u * math.cos(a + da), 32 * u + r * u * math.sin(a + da)))
        d.polygon(teeth, fill=W)
        d.ellipse([22 * u, 22 * u, 42 * u, 42 * u], fill=0)
    elif name in ("sound_on", "sound_off"):
        d.polygon([(8 * u, 24 * u), (18 * u, 24 * u), (32 * u, 12 * u), (32 * u, 52 * u), (18 * u, 40 * u),
                   (8 * u, 40 * u)], fill=W)
        if name == "sound_on":
            for r in (10, 18):
                d.arc([36 * u - r * u, 32 * u - r * u, 36 * u + r * u, 32 * u + r * u], -50, 50, fill=W,
                      width=int(4 * u))
        else:
            d.line([(38 * u, 22 * u), (56 * u, 42 * u)], fill=W, width=int(5 * u))
            d.line([(56 * u, 22 * u), (38 * u, 42 * u)], fill=W, width=int(5 * u))
    elif name == "rate":
        import math
        pts = []
        for k in range(10):
            a = -math.pi / 2 + math.pi * k / 5
            r = 27 if k % 2 == 0 else 11
            pts.append((32 * u + r * u * math.cos(a), 33 * u + r * u * math.sin(a)))
        d.polygon(pts, fill=W)
    elif name == "more":
        for x in (12, 36):
            for y in (12, 36):
                d.rounded_rectangle([x * u, y * u, (x + 16) * u, (y + 16) * u], radius=int(3 * u), fill=W)
    elif name == "quit":
        d.arc([12 * u, 12 * u, 52 * u, 52 * u], -60, 240, fill=W, width=int(6 * u))
        d.line([(32 * u, 8 * u), (32 * u, 32 * u)], fill=W, width=int(6 * u))
    elif name == "back":
        d.polygon([(8 * u, 32 * u), (30 * u, 12 * u), (30 * u, 24 * u), (56 * u, 24 * u), (56 * u, 40 * u),
                   (30 * u, 40 * u), (30 * u, 52 * u)], fill=W)
    elif name == "accept":
        d.line([(12 * u, 34 * u), (26 * u, 48 * u), (54 * u, 16 * u)], fill=W, width=int(8 * u), joint="curve")
    elif name == "buy":
        d.line([(6 * u, 14 * u), (14 * u, 14 * u), (22 * u, 42 * u), (50 * u, 42 * u), (56 * u, 22 * u),
                (17 * u, 22 * u)], fill=W, width=int(5 * u), joint="curve")
        for x in (25, 46):
            d.ellipse([(x - 5) * u, 46 * u, (x + 5) * u, 56 * u], fill=W)
    elif name == "upgrade":
        d.polygon([(32 * u, 6 * u), (54 * u, 30 * u), (40 * u, 30 * u), (40 * u, 56 * u), (24 * u, 56 * u),
                   (24 * u, 30 * u), (10 * u, 30 * u)], fill=W)
    else:
        raise ValueError(name)
    # The rim: the glyph grown by a few pixels, in a dark ink under the white.
    from PIL import ImageFilter
    rim = glyph.filter(ImageFilter.MaxFilter(int(2 * u) * 2 + 1))
    img = Image.new("RGBA", (big, big), (18, 24, 32, 0))
    img.putalpha(rim.point(lambda v: v * 200 // 255))
    white = Image.new("RGBA", (big, big), (255, 255, 255, 255))
    img.paste(white, (0, 0), glyph)
    return img.resize((size, size), Image.LANCZOS)


ICONS = ("play", "settings", "sound_on", "sound_off", "rate", "more", "quit", "back", "accept", "buy", "upgrade")


def logo(width=1024, height=256):
    """The name in heavy capitals beside the reticle, with a dark shadow under it so that it reads over the
    dusk sky of the menus' scene; DejaVu Sans Bold (fonts-dejavu-core)."""
    from PIL import ImageFont, ImageFilter
    scale = 2
    big = Image.new("RGBA", (width * scale, height * scale), (0, 0, 0, 0))
    mark = draw(height * scale - 40)
    big.paste(mark, (20, 20), mark)
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 150 * scale // 2 * 2 // 2)
    small = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 40 * scale // 2)
    text_layer = Image.new("RGBA", big.size, (0, 0, 0, 0))
    td = ImageDraw.Draw(text_layer)
    x = height * scale + 10
    td.text((x, 40 * scale), "QUIVERSTONE", font=font, fill=(244, 236, 220, 255))
    td.text((x + 6 * scale, 180 * scale), "S N I P E R   M I S S I O N S", font=small, fill=(230, 160, 70, 255))
    shadow = text_layer.getchannel("A").filter(ImageFilter.GaussianBlur(6 * scale))
    shade = Image.new("RGBA", big.size, (10, 8, 6, 0))
    shade.putalpha(shadow.point(lambda v: min(255, v * 2) * 3 // 4))
    big = Image.alpha_composite(big, shade)
    big = Image.alpha_composite(big, text_layer)
    return big.resize((width, height), Image.LANCZOS)


def shade(width=256, height=144):
    """Laid over the menus' scene: the edges and the foot darkened, so the buttons and their text read."""
    import numpy as np
    y, x = np.mgrid[0:height, 0:width].astype(float)
    nx, ny = x / (width - 1) * 2 - 1, y / (height - 1)
    edge = np.clip((np.abs(nx) - 0.25) / 0.75, 0, 1) ** 1.6
    foot = np.clip((ny - 0.45) / 0.55, 0, 1) ** 1.3
    alpha = np.clip(0.18 + 0.5 * edge + 0.45 * foot, 0, 0.85)
    rgba = np.zeros((height, width, 4), np.uint8)
    rgba[..., 0], rgba[..., 1], rgba[..., 2] = 8, 12, 20
    rgba[..., 3] = (alpha * 255).astype(np.uint8)
    return Image.fromarray(rgba, "RGBA")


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
    pictures = [("padlock", padlock()), ("logo", logo()), ("menu_shade", shade())]
    pictures += [("icon_" + name, icon(name)) for name in ICONS]
    for name, picture in pictures:
        path = os.path.join(sprites, name + ".png")
        picture.save(path, optimize=True)
        print("wrote " + path)


if __name__ == "__main__":
    main()
