#!/usr/bin/env python3
"""Writes assets/sounds/notification.wav: the program's own notification chime, two soft bell tones
(a fifth apart) with a quick attack and an exponential decay, 16-bit mono at 22050 Hz.

Usage: make_notification_chime.py [OUT]"""
import math
import os
import struct
import sys
import wave

RATE = 22050


def tone(freq, start, length, total):
    out = [0.0] * total
    first = int(start * RATE)
    for i in range(int(length * RATE)):
        t = i / RATE
        envelope = min(1.0, t / 0.004) * math.exp(-t * 7.0)
        # A little of the octave above gives the tone its bell colour.
        value = math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(2 * math.pi * 2 * freq * t)
        if first + i < total:
            out[first + i] = envelope * value
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "sounds", "notification.wav")
    total = int(0.6 * RATE)
    low = tone(987.77, 0.0, 0.6, total)    # B5
    high = tone(1479.98, 0.12, 0.48, total)  # F#6
    samples = [0.32 * (a + b) for a, b in zip(low, high)]
    with wave.open(target, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


if __name__ == "__main__":
    main()
