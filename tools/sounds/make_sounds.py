#!/usr/bin/env python3
"""Synthesises the game's sound effects and music loops into resources/Sounds/ (22050 Hz, mono, 16-bit WAV).

Every effect is levelled to the same short-term loudness, so no sound jumps out over another; the music loops
sit lower, under the effects. The output is the same bytes on every run (fixed seeds), so the files can be
kept in the repository and rebuilt at will:

    python3 tools/sounds/make_sounds.py [--out resources/Sounds]
"""
import argparse
import math
import os
import random
import struct
import wave

RATE = 22050
EFFECT_LEVEL_DB = -14.0  # loudest 50 ms window of every effect
MUSIC_LEVEL_DB = -23.0   # whole-loop RMS of the music
PEAK = 0.89              # about -1 dBFS


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def add(buf, samples, start=0.0, wrap=False):
    """Mixes `samples` into `buf` from `start` seconds; with `wrap` a tail past the end continues at the start."""
    i0 = int(round(start * RATE))
    n = len(buf)
    for i, s in enumerate(samples):
        j = i0 + i
        if wrap:
            buf[j % n] += s
        elif j < n:
            buf[j] += s


def tone(freq, seconds, partials=((1, 1.0),), attack=0.005, decay=None, release=0.02, freq_end=None, phase=0.0):
    """A note of summed sine partials. `decay` is an exponential time constant in seconds (None = sustained);
    `freq_end` sweeps the pitch exponentially over the note."""
    n = int(round(seconds * RATE))
    out = [0.0] * n
    ph = [phase] * len(partials)
    for i in range(n):
        t = i / RATE
        f = freq if freq_end is None else freq * (freq_end / freq) ** (t / seconds)
        env = min(1.0, t / attack) if attack > 0 else 1.0
        if decay:
            env *= math.exp(-t / decay)
        if t > seconds - release:
            env *= max(0.0, (seconds - t) / release)
        s = 0.0
        for k, (mult, amp) in enumerate(partials):
            ph[k] += 2 * math.pi * f * mult / RATE
            s += amp * math.sin(ph[k])
        out[i] = s * env
    return out


def noise(seconds, seed, decay=None, attack=0.002):
    rng = random.Random(seed)
    n = int(round(seconds * RATE))
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) if attack > 0 else 1.0
        if decay:
            env *= math.exp(-t / decay)
        out.append((rng.random() * 2 - 1) * env)
    return out


def lowpass(samples, cutoff, cutoff_end=None):
    """One-pole low-pass; the cutoff may glide (exponentially) over the sound."""
    out = []
    y = 0.0
    n = max(1, len(samples))
    for i, x in enumerate(samples):
        c = cutoff if cutoff_end is None else cutoff * (cutoff_end / cutoff) ** (i / n)
        a = 1 - math.exp(-2 * math.pi * c / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def fade(samples, fade_in=0.003, fade_out=0.01):
    n = len(samples)
    a, b = int(fade_in * RATE), int(fade_out * RATE)
    for i in range(min(a, n)):
        samples[i] *= i / a
    for i in range(min(b, n)):
        samples[n - 1 - i] *= i / b
    return samples


def db(x):
    return 20 * math.log10(max(x, 1e-9))


def short_term_peak_rms(samples, window=0.05):
    w = int(window * RATE)
    best = 0.0
    for start in range(0, max(1, len(samples) - w + 1), w // 4):
        seg = samples[start:start + w]
        if seg:
            best = max(best, math.sqrt(sum(s * s for s in seg) / len(seg)))
    return best


def level(samples, target_db, measure):
    gain = 10 ** ((target_db - db(measure(samples))) / 20)
    out = [s * gain for s in samples]
    peak = max(abs(s) for s in out)
    if peak > PEAK:  # soft knee instead of a hard clip
        out = [PEAK * math.tanh(s / PEAK) for s in out]
    return out


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767))))) for s in samples))


BELL = ((1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.06))
WOOD = ((1, 1.0), (2.4, 0.3), (3.9, 0.1))


def note(name):
    """'A4' -> Hz; sharps as 'C#5'."""
    names = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3, "G": -2, "G#": -1, "A": 0, "A#": 1, "B": 2}
    return 440.0 * 2 ** ((names[name[:-1]] + 12 * (int(name[-1]) - 4)) / 12)


# ---- effects ----

def install_block():
    buf = silence(0.2)
    add(buf, tone(190, 0.2, WOOD, attack=0.001, decay=0.045, freq_end=95))
    add(buf, [s * 0.5 for s in lowpass(noise(0.03, 11, decay=0.006), 2500)])
    return fade(buf)


def change_point():
    return fade(tone(880, 0.07, ((1, 1.0), (2, 0.2)), attack=0.003, decay=0.04, freq_end=1320))


def damage_block():
    buf = silence(0.28)
    add(buf, [s * 0.9 for s in lowpass(noise(0.28, 23, decay=0.06), 1800, 400)])
    add(buf, tone(120, 0.25, ((1, 1.0), (3, 0.33), (5, 0.2)), attack=0.001, decay=0.07, freq_end=70))
    return fade(buf)


def level_passed():
    buf = silence(1.5)
    for k, n in enumerate(["C5", "E5", "G5", "C6"]):
        add(buf, [s * (0.8 if k < 3 else 1.0) for s in tone(note(n), 1.5 - k * 0.12, BELL, decay=0.35 if k < 3 else 0.6)],
            start=k * 0.12)
    add(buf, [s * 0.35 for s in tone(note("G4"), 1.0, BELL, decay=0.5)], start=0.36)
    return fade(buf, fade_out=0.08)


def click():
    buf = silence(0.035)
    add(buf, tone(2000, 0.03, ((1, 1.0), (1.5, 0.3)), attack=0.0005, decay=0.006))
    add(buf, [s * 0.3 for s in lowpass(noise(0.01, 5, decay=0.002), 6000)])
    return fade(buf, fade_in=0.0005)


def no_money():
    buf = silence(0.46)
    buzz = ((1, 1.0), (3, 0.3), (5, 0.15), (7, 0.07))
    add(buf, tone(330, 0.2, buzz, attack=0.004, release=0.03))
    add(buf, tone(247, 0.24, buzz, attack=0.004, release=0.06), start=0.21)
    return fade(lowpass(buf, 2500))


def coins_added():
    buf = silence(0.55)
    add(buf, tone(note("B5"), 0.5, BELL, decay=0.12))
    add(buf, tone(note("E6"), 0.45, BELL, decay=0.18), start=0.08)
    add(buf, [s * 0.5 for s in tone(note("B6"), 0.35, BELL, decay=0.1)], start=0.16)
    return fade(buf, fade_out=0.05)


def bought():
    buf = silence(0.65)
    add(buf, tone(note("G5"), 0.6, BELL, decay=0.2))
    add(buf, [s * 0.8 for s in tone(note("B5"), 0.6, BELL, decay=0.2)])
    add(buf, tone(note("D6"), 0.5, BELL, decay=0.25), start=0.14)
    return fade(buf, fade_out=0.06)


def explosion():
    buf = silence(1.3)
    add(buf, lowpass(noise(1.3, 42, decay=0.3, attack=0.003), 3000, 150))
    add(buf, [s * 0.8 for s in tone(60, 1.1, ((1, 1.0), (1.5, 0.4)), attack=0.005, decay=0.25, freq_end=35)])
    add(buf, [s * 0.6 for s in lowpass(noise(0.08, 43, decay=0.02), 5000)])
    return fade(buf, fade_out=0.15)


def piston():
    # A short hydraulic hiss over a low rising push.
    buf = silence(0.45)
    add(buf, [s * 0.7 for s in lowpass(noise(0.45, 61, decay=0.18, attack=0.02), 4000, 900)])
    add(buf, [s * 0.6 for s in tone(70, 0.4, ((1, 1.0), (2, 0.3)), attack=0.02, decay=0.15, freq_end=110)])
    return fade(buf, fade_out=0.05)


def decoupler():
    # A bolt shot: sharp crack, then a hollow thunk.
    buf = silence(0.35)
    add(buf, [s * 0.9 for s in lowpass(noise(0.05, 71, decay=0.01, attack=0.0005), 7000)])
    add(buf, tone(160, 0.3, ((1, 1.0), (2.7, 0.4)), attack=0.001, decay=0.06, freq_end=80), start=0.01)
    return fade(buf, fade_in=0.0005)


def grabber():
    # Metal jaws closing: two quick clanks.
    clank = ((1, 1.0), (2.76, 0.5), (5.4, 0.25))
    buf = silence(0.3)
    add(buf, tone(520, 0.2, clank, attack=0.0008, decay=0.04))
    add(buf, [s * 0.7 for s in tone(610, 0.2, clank, attack=0.0008, decay=0.05)], start=0.06)
    add(buf, [s * 0.4 for s in lowpass(noise(0.03, 81, decay=0.005), 5000)])
    return fade(buf)


def spring():
    # A coil let go: a wobbling twang.
    n = int(round(0.5 * RATE))
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = i / RATE
        f = 180 * (1 + 0.35 * math.exp(-t / 0.12) * math.sin(2 * math.pi * 9 * t))
        ph += 2 * math.pi * f / RATE
        env = min(1.0, t / 0.002) * math.exp(-t / 0.16)
        out[i] = env * (math.sin(ph) + 0.3 * math.sin(2 * ph))
    return fade(out, fade_out=0.04)


def cannon_shot():
    buf = silence(1.0)
    add(buf, [s * 0.9 for s in lowpass(noise(0.05, 51, decay=0.01, attack=0.0005), 7000)])
    add(buf, lowpass(noise(1.0, 52, decay=0.18, attack=0.002), 2200, 120))
    add(buf, tone(85, 0.8, ((1, 1.0), (2, 0.3)), attack=0.002, decay=0.14, freq_end=40))
    return fade(buf, fade_in=0.0005, fade_out=0.12)


def crossbow_shot():
    buf = silence(0.4)
    # The string's twang, then the bolt's whoosh.
    add(buf, tone(180, 0.3, ((1, 1.0), (2, 0.5), (3, 0.25), (5, 0.1)), attack=0.001, decay=0.06, freq_end=150))
    add(buf, [s * 0.5 for s in lowpass(noise(0.4, 61, decay=0.12, attack=0.03), 3500, 900)], start=0.02)
    add(buf, [s * 0.6 for s in lowpass(noise(0.015, 62, decay=0.004, attack=0.0005), 6000)])
    return fade(buf, fade_in=0.0005, fade_out=0.06)


def saw():
    buf = silence(0.9)
    whine = ((1, 1.0), (2, 0.55), (3, 0.3), (4, 0.18), (6, 0.08))
    add(buf, [s * 0.7 for s in tone(310, 0.9, whine, attack=0.06, release=0.2, freq_end=420)])
    add(buf, [s * 0.35 for s in lowpass(noise(0.9, 71, attack=0.05), 5000)])
    return fade(buf, fade_out=0.15)


def drill():
    buf = silence(0.8)
    grind = ((1, 1.0), (1.5, 0.4), (2, 0.5), (3, 0.2))
    add(buf, [s * 0.6 for s in tone(120, 0.8, grind, attack=0.05, release=0.15, freq_end=150)])
    add(buf, [s * 0.5 for s in lowpass(noise(0.8, 81, attack=0.05), 1600)])
    return fade(buf, fade_out=0.12)


def flame():
    buf = silence(0.9)
    # Ignition puff, then the roar of the jet.
    add(buf, [s * 0.8 for s in lowpass(noise(0.12, 91, decay=0.04, attack=0.003), 4000)])
    add(buf, lowpass(noise(0.9, 92, attack=0.08), 900, 1400))
    add(buf, [s * 0.3 for s in tone(70, 0.9, ((1, 1.0), (2, 0.4)), attack=0.08, release=0.25)])
    return fade(buf, fade_out=0.2)


def rocket_launch():
    buf = silence(1.3)
    add(buf, [s * 0.7 for s in lowpass(noise(0.06, 101, decay=0.015, attack=0.001), 6000)])
    add(buf, lowpass(noise(1.3, 102, decay=0.6, attack=0.05), 2500, 5000))
    add(buf, [s * 0.4 for s in tone(140, 1.2, ((1, 1.0), (2, 0.3)), attack=0.05, decay=0.5, freq_end=320)])
    return fade(buf, fade_out=0.2)


def balloon_pop():
    buf = silence(0.35)
    # The skin snaps (a bright crack), then the air rushes out and a low thump follows.
    add(buf, lowpass(noise(0.05, 111, decay=0.008, attack=0.0005), 7000))
    add(buf, [s * 0.45 for s in lowpass(noise(0.3, 112, decay=0.07, attack=0.004), 1800, 600)], start=0.01)
    add(buf, [s * 0.5 for s in tone(95, 0.2, ((1, 1.0), (2, 0.3)), attack=0.002, decay=0.04, freq_end=55)])
    return fade(buf, fade_in=0.0005, fade_out=0.05)


def seamless(samples, seconds, overlap=0.15):
    """Folds the tail past `seconds` back over the start with a cross-fade, so the clip loops without a click."""
    n, m = int(round(seconds * RATE)), int(round(overlap * RATE))
    out = samples[:n]
    for i in range(min(m, len(samples) - n)):
        w = i / m
        out[i] = out[i] * w + samples[n + i] * (1 - w)
    return out


def blade_loop(seconds, blade_rate, hum, cutoff, seed, depth):
    """A looping whirr: air noise chopped by the blades passing `blade_rate` times a second over a motor hum.
    Whole numbers of blade passes and hum cycles fit the loop, so its two ends meet."""
    extra = 0.15
    n = int(round((seconds + extra) * RATE))
    air = lowpass(noise(seconds + extra, seed, attack=0), cutoff)
    motor = tone(hum, seconds + extra, ((1, 1.0), (2, 0.45), (3, 0.2)), attack=0, release=0)
    buf = []
    for i in range(n):
        t = i / RATE
        # Each blade pass is a short swell of air; the hum stays under it.
        chop = 1 - depth + depth * (0.5 + 0.5 * math.cos(2 * math.pi * blade_rate * t)) ** 3
        buf.append(air[i] * chop * 1.6 + motor[i] * 0.22)
    return seamless(buf, seconds, extra)


def rotor():
    # A powered rotor: deep, slow blade beats over the motor.
    return blade_loop(1.0, 14, 95, 900, 121, 0.8)


def propeller():
    # A free-turning propeller: lighter and quicker, no motor behind it.
    return blade_loop(1.0, 24, 160, 2200, 131, 0.6)


# ---- music loops ----

def pad_chord(buf, freqs, start, seconds, amp):
    for k, f in enumerate(freqs):
        # Slightly detuned pairs make the pad breathe; long attack and release overlap the next chord.
        for detune in (0.997, 1.003):
            add(buf, [s * amp for s in tone(f * detune, seconds + 1.2, ((1, 1.0), (2, 0.12)), attack=0.8, release=1.2,
                                            phase=k * 0.7)], start=start, wrap=True)


def pluck(buf, f, start, amp, decay=0.35):
    add(buf, [s * amp for s in tone(f, decay * 4, ((1, 1.0), (2, 0.25), (3, 0.08)), attack=0.004, decay=decay)],
        start=start, wrap=True)


def music_menu():
    bpm = 80.0
    beat = 60.0 / bpm
    length = 32 * beat  # 24 s
    buf = silence(length)
    chords = [["C3", "G3", "E4"], ["A2", "E3", "C4"], ["F2", "C3", "A3"], ["G2", "D3", "B3"]]
    arps = [["C5", "E5", "G5", "E5"], ["A4", "C5", "E5", "C5"], ["F4", "A4", "C5", "A4"], ["G4", "B4", "D5", "B4"]]
    for c, (chord, arp) in enumerate(zip(chords, arps)):
        t0 = c * 8 * beat
        pad_chord(buf, [note(n) for n in chord], t0, 8 * beat, 0.08)
        for i in range(16):
            pluck(buf, note(arp[i % 4]), t0 + i * beat / 2, 0.10 if i % 4 == 0 else 0.07)
    return buf


def music_map():
    bpm = 96.0
    beat = 60.0 / bpm
    length = 32 * beat  # 20 s
    buf = silence(length)
    chords = [["A2", "E3", "C4"], ["F2", "C3", "A3"], ["C3", "G3", "E4"], ["G2", "D3", "B3"]]
    bass = ["A1", "F1", "C2", "G1"]
    melody = [["E5", None, "D5", "C5", "A4", None, "C5", "D5"], ["C5", None, "A4", None, "G4", "A4", "C5", None],
              ["E5", None, "G5", "E5", "D5", None, "C5", "D5"], ["D5", None, "B4", None, "G4", None, "A4", None]]
    for c in range(4):
        t0 = c * 8 * beat
        pad_chord(buf, [note(n) for n in chords[c]], t0, 8 * beat, 0.06)
        for i in range(8):
            pluck(buf, note(bass[c]), t0 + i * beat, 0.16 if i % 2 == 0 else 0.10, decay=0.25)
        for i, m in enumerate(melody[c]):
            if m:
                pluck(buf, note(m), t0 + i * beat, 0.09, decay=0.3)
    return buf


EFFECTS = {
    "InstallBlock": install_block,
    "ChangePoint": change_point,
    "DamageBlock": damage_block,
    "LevelPassed": level_passed,
    "Click": click,
    "NoMoney": no_money,
    "CoinsAdded": coins_added,
    "Bought": bought,
    "Explosion": explosion,
    "Piston": piston,
    "Decoupler": decoupler,
    "Grabber": grabber,
    "Spring": spring,
    "CannonShot": cannon_shot,
    "CrossbowShot": crossbow_shot,
    "Saw": saw,
    "Drill": drill,
    "Flame": flame,
    "RocketLaunch": rocket_launch,
    "BalloonPop": balloon_pop,
    "Rotor": rotor,
    "Propeller": propeller,
}
MUSIC = {"MusicMenu": music_menu, "MusicMap": music_map}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "resources", "Sounds"))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=default_out, help="folder for the WAV files (default: %(default)s)")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rms = lambda s: math.sqrt(sum(x * x for x in s) / len(s))
    for name, make in EFFECTS.items():
        samples = level(make(), EFFECT_LEVEL_DB, short_term_peak_rms)
        write(os.path.join(args.out, name + ".wav"), samples)
        print(f"{name}.wav  {len(samples) / RATE:5.2f} s  loudest 50 ms {db(short_term_peak_rms(samples)):6.1f} dBFS")
    for name, make in MUSIC.items():
        samples = level(make(), MUSIC_LEVEL_DB, rms)
        write(os.path.join(args.out, name + ".wav"), samples)
        print(f"{name}.wav  {len(samples) / RATE:5.2f} s  RMS {db(rms(samples)):6.1f} dBFS (loops seamlessly)")


if __name__ == "__main__":
    main()
