#!/usr/bin/env python3
"""Writes the game's sound clips into data/sounds/ as 16-bit mono WAV files, synthesised from seeded noise and
tones so that no recording is needed and every run writes the same bytes. Run from anywhere; the output is
committed.

Clips, by what makes them:
  the rifles      shot_rifle0..4 (one per gun, heavier and longer for the bigger calibres), crack (a bullet
                  passing faster than sound), bolt (the bolt worked back and forward)
  impacts         impact_flesh, impact_earth, impact_snow, impact_stone, impact_metal, impact_wood
  people          footstep, scream
  ambience loops  amb_wind, amb_harbour, amb_town, amb_forest, amb_night (their ends meet without a click)
  screens         ui_click
"""
import argparse
import math
import os
import random
import struct
import wave

RATE = 22050


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = 0.9 / peak if peak > 0.9 else 1.0  # never clip; quiet clips keep their level
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s * gain)) * 32767)) for s in samples))


class Noise:
    """Seeded white noise with one-pole low- and high-pass filters."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.low = 0.0
        self.prev = 0.0
        self.high = 0.0

    def white(self):
        return self.rng.uniform(-1, 1)

    def lowpass(self, k):
        self.low += (self.white() - self.low) * k
        return self.low

    def highpass(self, k):
        x = self.white()
        self.high = k * (self.high + x - self.prev)
        self.prev = x
        return self.high


def env(t, attack, decay):
    """A fast rise over `attack` seconds, then an exponential fall at `decay` per second."""
    return min(1.0, t / attack) * math.exp(-t * decay) if attack > 0 else math.exp(-t * decay)


def seconds(n):
    return int(RATE * n)


# ---------------------------------------------------------------------------------------------------------
# The rifles


def shot(calibre, seed):
    """A muzzle blast: a sharp crack, a body of low noise and a thump, and a rolling tail. `calibre` from 0
    (the light rifle) to 4 (the heaviest) lowers, lengthens and thickens it."""
    n = Noise(seed)
    boom = 70 - 9 * calibre
    tail = 3.2 - 0.35 * calibre
    out = []
    for i in range(seconds(0.9 + 0.15 * calibre)):
        t = i / RATE
        crack = n.white() * env(t, 0.0004, 90)
        body = n.lowpass(0.10 - 0.012 * calibre) * 3.0 * env(t, 0.002, 14 - calibre)
        thump = math.sin(2 * math.pi * boom * t * (1 - 0.3 * t)) * env(t, 0.001, 22)
        roll = n.lowpass(0.02) * 6.0 * env(t, 0.03, tail) * (1 + 0.3 * math.sin(2 * math.pi * 7 * t))
        out.append(0.8 * crack + 0.7 * body + (0.5 + 0.08 * calibre) * thump + 0.5 * roll)
    return out


def crack():
    """The bow shock of a supersonic bullet: an N-shaped pressure wave a few milliseconds long, then a short
    ring."""
    n = Noise(23)
    out = []
    width = 0.004
    for i in range(seconds(0.12)):
        t = i / RATE
        nwave = (1 - 2 * t / width) if t < width else 0.0
        ring = n.highpass(0.9) * env(t, 0.0005, 60)
        out.append(0.9 * nwave + 0.5 * ring)
    return out


def click(n, t, at, pitch, length=0.012):
    if t < at or t > at + length * 6:
        return 0.0
    u = t - at
    return (n.highpass(0.7) * 0.7 + math.sin(2 * math.pi * pitch * u) * 0.5) * math.exp(-u / length)


def bolt():
    """The bolt lifted and drawn back, then pushed home and turned down: four metallic clicks over half a
    second, with a slide between them."""
    n = Noise(31)
    out = []
    for i in range(seconds(0.6)):
        t = i / RATE
        s = click(n, t, 0.0, 2400) + click(n, t, 0.12, 1800, 0.02) + click(n, t, 0.33, 2100, 0.015) + \
            click(n, t, 0.45, 2900)
        slide = n.lowpass(0.3) * 0.6 * (1 if 0.13 < t < 0.3 else 0) * (1 - abs(t - 0.215) / 0.09)
        out.append(s + max(slide, -1))
    return out


# ---------------------------------------------------------------------------------------------------------
# Impacts by surface


def impact_flesh():
    """A dull, wet slap: low noise and a soft low tone, over quickly."""
    n = Noise(41)
    return [(n.lowpass(0.08) * 2.5 + 0.6 * math.sin(2 * math.pi * 110 * i / RATE)) * env(i / RATE, 0.001, 28)
            for i in range(seconds(0.22))]


def impact_earth():
    """A thud and a spray of soil: low thump and falling grit."""
    n = Noise(43)
    out = []
    for i in range(seconds(0.45)):
        t = i / RATE
        thump = math.sin(2 * math.pi * 65 * t) * env(t, 0.002, 25)
        grit = n.highpass(0.6) * 0.25 * env(t, 0.02, 9) * (0.5 + 0.5 * math.sin(2 * math.pi * 31 * t))
        out.append(thump + n.lowpass(0.2) * 0.8 * env(t, 0.001, 20) + grit)
    return out


def impact_snow():
    """A soft, muffled puff into snow: a low thump, deadened at once, and a short hiss of powder."""
    n = Noise(49)
    out = []
    for i in range(seconds(0.3)):
        t = i / RATE
        thump = math.sin(2 * math.pi * 55 * t) * 0.7 * env(t, 0.003, 35)
        powder = n.lowpass(0.35) * 0.45 * env(t, 0.004, 16)
        out.append(thump + powder)
    return out


def impact_stone():
    """A hard crack on stone and a ricochet's chips."""
    n = Noise(47)
    out = []
    for i in range(seconds(0.35)):
        t = i / RATE
        hit = n.white() * env(t, 0.0003, 70)
        chips = n.highpass(0.8) * 0.35 * env(t, 0.01, 14)
        tone = math.sin(2 * math.pi * 820 * t) * 0.25 * env(t, 0.0005, 40)
        out.append(hit + chips + tone)
    return out


def impact_metal():
    """A clang: inharmonic partials ringing down."""
    n = Noise(53)
    partials = [(430, 1.0, 6), (1170, 0.6, 9), (2010, 0.4, 13), (3260, 0.25, 18)]
    out = []
    for i in range(seconds(0.9)):
        t = i / RATE
        ring = sum(a * math.sin(2 * math.pi * f * t) * math.exp(-t * d) for f, a, d in partials)
        out.append(0.5 * ring + n.white() * env(t, 0.0003, 120))
    return out


def impact_wood():
    """A hollow knock and a splinter."""
    n = Noise(59)
    out = []
    for i in range(seconds(0.3)):
        t = i / RATE
        knock = (math.sin(2 * math.pi * 240 * t) + 0.5 * math.sin(2 * math.pi * 510 * t)) * env(t, 0.0008, 30)
        splinter = n.highpass(0.5) * 0.3 * env(t, 0.004, 35)
        out.append(knock + splinter)
    return out


# ---------------------------------------------------------------------------------------------------------
# People


def footstep():
    """A shoe on gravel: a soft heel, then the sole's scuff."""
    n = Noise(61)
    out = []
    for i in range(seconds(0.25)):
        t = i / RATE
        heel = n.lowpass(0.25) * env(t, 0.002, 40)
        sole = n.highpass(0.4) * 0.4 * env(max(t - 0.05, 0), 0.01, 30) * (t > 0.05)
        out.append(heel + sole)
    return out


def scream():
    """A voice crying out: a falling, wavering fundamental with its harmonics and breath."""
    n = Noise(67)
    out = []
    phase = 0.0
    for i in range(seconds(1.1)):
        t = i / RATE
        f0 = 620 - 180 * t + 25 * math.sin(2 * math.pi * 6.5 * t)
        phase += 2 * math.pi * f0 / RATE
        voice = sum(math.sin(k * phase) / k ** 1.2 for k in range(1, 7))
        shape = min(1.0, t / 0.06) * min(1.0, (1.1 - t) / 0.3)
        out.append((0.6 * voice + 0.15 * n.lowpass(0.4)) * shape)
    return out


# ---------------------------------------------------------------------------------------------------------
# Ambience: loops. Every slow modulation completes whole cycles over the loop, and the noise filters are run
# in before the loop starts, so the last sample leads into the first.

LOOP = 6.0


def looped(seed, fn):
    n = Noise(seed)
    for i in range(RATE):  # settle the filters
        fn(n, -1.0 + i / RATE)
    count = seconds(LOOP)
    out = [fn(n, i / RATE) for i in range(count)]
    fade = seconds(0.25)  # blend the seam against the run-in tail
    tail = [fn(n, LOOP + i / RATE) for i in range(fade)]
    for i in range(fade):
        w = i / fade
        out[i] = out[i] * w + tail[i] * (1 - w)
    return out


def cycle(t, k):
    return math.sin(2 * math.pi * k * t / LOOP)


def amb_wind():
    return looped(71, lambda n, t: n.lowpass(0.03) * 3.0 * (0.6 + 0.4 * cycle(t, 1) * cycle(t, 3)))


def amb_harbour():
    def f(n, t):
        waves = n.lowpass(0.05) * 2.0 * (0.55 + 0.45 * max(0.0, cycle(t, 2)))
        gull = 0.0
        for at in (1.3, 4.1):
            u = t - at
            if 0 < u < 0.5:
                gull += 0.25 * math.sin(2 * math.pi * (1500 - 900 * u) * u) * math.sin(math.pi * u / 0.5)
        return waves + gull
    return looped(73, f)


def amb_town():
    def f(n, t):
        hum = n.lowpass(0.02) * 2.0 + 0.08 * math.sin(2 * math.pi * 100 * t)
        chatter = n.lowpass(0.3) * 0.3 * (0.5 + 0.5 * cycle(t, 5)) * (0.5 + 0.5 * cycle(t, 2))
        return hum + chatter
    return looped(79, f)


def amb_forest():
    def f(n, t):
        leaves = n.highpass(0.3) * 0.15 * (0.6 + 0.4 * cycle(t, 1))
        bird = 0.0
        for at, pitch in ((0.7, 3200), (2.9, 2700), (4.6, 3500)):
            u = t - at
            if 0 < u < 0.25:
                bird += 0.3 * math.sin(2 * math.pi * pitch * u + 4 * math.sin(2 * math.pi * 30 * u)) * \
                    math.sin(math.pi * u / 0.25)
        return leaves + n.lowpass(0.02) + bird
    return looped(83, f)


def amb_night():
    def f(n, t):
        crickets = 0.12 * math.sin(2 * math.pi * 4200 * t) * max(0.0, math.sin(2 * math.pi * 15 * t)) * \
            (0.5 + 0.5 * cycle(t, 3))
        return crickets + n.lowpass(0.015) * 1.2
    return looped(89, f)


# ---------------------------------------------------------------------------------------------------------
# Screens


def ui_click():
    n = Noise(97)
    return [(math.sin(2 * math.pi * 1900 * i / RATE) * 0.6 + n.highpass(0.6) * 0.3) * env(i / RATE, 0.0005, 160)
            for i in range(seconds(0.05))]


CLIPS = {
    **{f"shot_rifle{i}": (lambda i=i: shot(i, 100 + i)) for i in range(5)},
    "crack": crack, "bolt": bolt,
    "impact_flesh": impact_flesh, "impact_earth": impact_earth, "impact_snow": impact_snow, "impact_stone": impact_stone,
    "impact_metal": impact_metal, "impact_wood": impact_wood,
    "footstep": footstep, "scream": scream,
    "amb_wind": amb_wind, "amb_harbour": amb_harbour, "amb_town": amb_town, "amb_forest": amb_forest,
    "amb_night": amb_night,
    "ui_click": ui_click,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/sounds/ under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    folder = os.path.join(root, "data", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, make in CLIPS.items():
        write(os.path.join(folder, name + ".wav"), make())


if __name__ == "__main__":
    main()
