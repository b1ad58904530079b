#!/usr/bin/env python3
"""Writes the game's sound clips into data/sounds/ as 16-bit mono WAV files: the rifle's shot and a bullet's
hit. They are synthesised (shaped noise), so no recording is needed. Run from anywhere; the output is committed.
"""
import argparse
import math
import os
import random
import struct
import wave

RATE = 22050


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


def gunshot():
    """A sharp crack, then a rumbling tail."""
    rng = random.Random(7)
    n = int(RATE * 0.45)
    out, low = [], 0.0
    for i in range(n):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        low += (noise - low) * 0.08  # a low-passed rumble
        crack = noise * math.exp(-t * 60)
        tail = low * 2.5 * math.exp(-t * 7)
        out.append(0.9 * crack + 0.6 * tail)
    return out


def hit():
    """A short thud."""
    rng = random.Random(11)
    n = int(RATE * 0.15)
    out, low = [], 0.0
    for i in range(n):
        t = i / RATE
        low += (rng.uniform(-1, 1) - low) * 0.15
        out.append((0.7 * math.sin(2 * math.pi * 90 * t) + 1.5 * low) * math.exp(-t * 30))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="write data/sounds/ under this folder instead of the repository's (default: %(default)s)")
    root = parser.parse_args().root
    folder = os.path.join(root, "data", "sounds")
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "gunshot.wav"), gunshot())
    write(os.path.join(folder, "hit.wav"), hit())


if __name__ == "__main__":
    main()
