#!/usr/bin/env python3
"""Writes the demo's fingerprint captures (data/fingerprint/*.pgm): greyscale
ridge patterns (rings around a core, bent by a swirl), one per finger, for the
simulated sensor. Deterministic; run again to recreate them."""
import math
import pathlib

SIZE = 96
FINGERS = {  # name: (core x, core y, ridge period, swirl)
    "finger-a.pgm": (40, 44, 6.0, 0.9),
    "finger-b.pgm": (60, 30, 8.5, -1.4),
    "finger-c.pgm": (30, 70, 5.0, 2.2),
}


def pixel(x, y, cx, cy, period, swirl):
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    value = math.sin(r / period * 2 * math.pi + swirl * a + 0.02 * x * y / period)
    shade = 0.6 + 0.4 * math.sin(x / 17.0 + swirl) * math.cos(y / 23.0 - swirl)
    return max(0, min(255, int(128 + 110 * value * shade)))


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "fingerprint"
    out.mkdir(parents=True, exist_ok=True)
    for name, (cx, cy, period, swirl) in FINGERS.items():
        data = bytes(pixel(x, y, cx, cy, period, swirl) for y in range(SIZE) for x in range(SIZE))
        (out / name).write_bytes(b"P5\n%d %d\n255\n" % (SIZE, SIZE) + data)


if __name__ == "__main__":
    main()
