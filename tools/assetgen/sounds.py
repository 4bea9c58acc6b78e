"""Sound effects and the menu music, synthesised with numpy and encoded with oggenc.

Mono, 22050 Hz. Every random draw uses a seeded generator and oggenc gets a fixed stream
serial, so the files are the same on every run. The music is a 32 s loop (16 bars at 120 bpm):
notes that ring past the end are folded back onto the start, so the last sample flows into
the first.
"""
import io
import os
import subprocess
import tempfile
import wave

import numpy as np

RATE = 22050
SERIAL = 20240601


def _t(dur):
    return np.arange(int(dur * RATE)) / RATE


def env(n, attack=0.005, release=None, decay=None):
    """Attack ramp, then an exponential decay (decay = time constant in s) or flat; a short
    release ramp at the end so nothing clicks."""
    e = np.ones(n)
    a = max(1, int(attack * RATE))
    e[:a] = np.linspace(0, 1, a)
    if decay:
        e[a:] = np.exp(-np.arange(n - a) / (decay * RATE))
    r = max(1, int((release or 0.01) * RATE))
    e[-r:] *= np.linspace(1, 0, r)
    return e


def tone(freq, dur, partials=((1, 1.0),), attack=0.005, decay=0.2, vibrato=0.0):
    t = _t(dur)
    phase = 2 * np.pi * freq * t
    if vibrato:
        phase += vibrato * np.sin(2 * np.pi * 5.5 * t)
    s = sum(a * np.sin(k * phase) for k, a in partials)
    return s * env(len(t), attack, decay=decay)


def sweep(f0, f1, dur, curve=1.0):
    t = _t(dur)
    f = f0 + (f1 - f0) * (t / dur) ** curve
    return np.sin(2 * np.pi * np.cumsum(f) / RATE)


def lowpass(x, alpha):
    y = np.empty_like(x)
    acc = 0.0
    for i, v in enumerate(x):
        acc += alpha * (v - acc)
        y[i] = acc
    return y


def note(n):
    """Frequency of MIDI note n."""
    return 440.0 * 2 ** ((n - 69) / 12.0)


def bell(freq, dur, decay=0.25):
    return tone(freq, dur, ((1, 1.0), (2.0, 0.35), (3.01, 0.18), (4.2, 0.08)), 0.002, decay)


def mixdown(parts, dur):
    out = np.zeros(int(dur * RATE))
    for start, sig in parts:
        i = int(start * RATE)
        sig = sig[: max(0, len(out) - i)]
        out[i: i + len(sig)] += sig
    return out


def normalise(x, peak=0.7):
    m = np.max(np.abs(x))
    return x * (peak / m) if m > 0 else x


# --- effects ----------------------------------------------------------------------------------

def no_match():
    a = tone(note(64), 0.14, ((1, 1), (3, 0.2)), 0.004, 0.08)
    b = tone(note(59), 0.2, ((1, 1), (3, 0.2)), 0.004, 0.1)
    return normalise(mixdown([(0, a), (0.1, b)], 0.32), 0.5)


def match_pop():
    d = 0.22
    s = sweep(700, 1500, 0.05) * env(int(0.05 * RATE), 0.002, decay=0.03)
    return normalise(mixdown([(0, s), (0.02, bell(note(84), 0.2, 0.07))], d), 0.6)


def bomb():
    rng = np.random.default_rng(3)
    d = 0.75
    thump = sweep(110, 38, d, 0.5) * env(int(d * RATE), 0.003, decay=0.18)
    noise = lowpass(rng.uniform(-1, 1, int(d * RATE)), 0.18) * env(int(d * RATE), 0.002, decay=0.15)
    return normalise(thump * 0.9 + noise * 1.4, 0.8)


def ice_crack():
    rng = np.random.default_rng(5)
    d = 0.5
    parts = []
    for i in range(9):
        f = rng.uniform(1800, 4200)
        parts.append((rng.uniform(0, 0.2), tone(f, 0.25, ((1, 1), (1.5, 0.3)), 0.001, 0.05)))
    crackle = rng.uniform(-1, 1, int(d * RATE)) * env(int(d * RATE), 0.001, decay=0.06)
    return normalise(mixdown(parts, d) + crackle * 0.5, 0.55)


def chain_clank():
    rng = np.random.default_rng(6)
    d = 0.45
    f = 520.0
    metal = tone(f, d, ((1, 1), (2.76, 0.6), (5.4, 0.35), (8.9, 0.2)), 0.001, 0.09)
    click = rng.uniform(-1, 1, int(0.01 * RATE))
    second = tone(f * 1.19, 0.3, ((1, 1), (2.76, 0.5), (5.4, 0.3)), 0.001, 0.07)
    return normalise(mixdown([(0, metal), (0, click), (0.09, second * 0.7)], d), 0.55)


def colour_bomb_zap():
    d = 0.9
    s = sweep(300, 1600, d, 1.4) * env(int(d * RATE), 0.01, decay=0.5)
    shimmer = sum(bell(note(n), 0.5, 0.15) for n in (84, 88, 91))
    return normalise(mixdown([(0, s * 0.6), (0.35, shimmer * 0.5)], d), 0.6)


def collect_ding():
    return normalise(mixdown([(0, bell(note(84), 0.3, 0.12)), (0.08, bell(note(91), 0.3, 0.14))],
                             0.4), 0.55)


def special_made():
    parts = [(i * 0.07, bell(note(n), 0.35, 0.12)) for i, n in enumerate((72, 76, 79, 84))]
    return normalise(mixdown(parts, 0.6), 0.55)


def final_star(k):
    root = (72, 76, 79)[k - 1]
    parts = [(0, bell(note(root), 0.9, 0.35)), (0.0, bell(note(root + 7), 0.9, 0.3) * 0.5),
             (0.06, bell(note(root + 12), 0.8, 0.25) * 0.4)]
    return normalise(mixdown(parts, 1.0), 0.6)


# --- music ------------------------------------------------------------------------------------

CHORDS = {"C": (48, (60, 64, 67)), "G": (43, (59, 62, 67)), "Am": (45, (60, 64, 69)),
          "F": (41, (60, 65, 69)), "Dm": (50, (62, 65, 69)), "Em": (52, (59, 64, 67))}
PROGRESSION = ["C", "G", "Am", "F", "C", "G", "F", "G"] * 2
# A soft tune, one line per bar: (beat, length in beats, MIDI note).
MELODY = [
    [(0, 1, 76), (1, 1, 74), (2, 2, 72)], [(0, 1.5, 74), (1.5, 0.5, 71), (2, 2, 67)],
    [(0, 1, 72), (1, 1, 76), (2, 2, 81)], [(0, 1, 79), (1, 1, 77), (2, 2, 76)],
    [(0, 1, 72), (1, 1, 76), (2, 1, 79), (3, 1, 76)], [(0, 2, 74), (2, 2, 71)],
    [(0, 1, 72), (1, 1, 69), (2, 2, 77)], [(0, 2, 74), (2, 1, 76), (3, 1, 74)],
    [(0, 1, 76), (1, 1, 79), (2, 2, 84)], [(0, 1.5, 83), (1.5, 0.5, 79), (2, 2, 74)],
    [(0, 1, 76), (1, 1, 72), (2, 2, 69)], [(0, 1, 72), (1, 1, 74), (2, 2, 77)],
    [(0, 1, 79), (1, 1, 76), (2, 2, 72)], [(0, 2, 74), (2, 2, 79)],
    [(0, 1, 77), (1, 1, 76), (2, 2, 72)], [(0, 2, 74), (2, 1, 71), (3, 1, 74)],
]
BEAT = 0.5


def menu_music():
    bars = len(PROGRESSION)
    total = bars * 4 * BEAT
    n = int(total * RATE)
    tail = int(2.0 * RATE)
    buf = np.zeros(n + tail)
    rng = np.random.default_rng(9)

    def add(start, sig, gain):
        i = int(round(start * RATE))
        buf[i: i + len(sig)] += sig[: len(buf) - i] * gain

    for b, name in enumerate(PROGRESSION):
        bass, triad = CHORDS[name]
        t0 = b * 4 * BEAT
        # Pad: the triad held for the bar with slow attack.
        for m in triad:
            add(t0, tone(note(m), 4 * BEAT + 0.3, ((1, 1), (2, 0.15)), 0.25, 1.6), 0.05)
        # Bass on beats 1 and 3.
        for beat in (0, 2):
            add(t0 + beat * BEAT, tone(note(bass), 0.9, ((1, 1), (2, 0.3)), 0.01, 0.35), 0.16)
        # Plucked arpeggio on eighths.
        arp = [triad[0], triad[1], triad[2], triad[1] + 12 if triad[1] + 12 < 84 else triad[1]]
        for e in range(8):
            m = arp[e % 4] + (12 if e in (3, 7) else 0)
            add(t0 + e * BEAT / 2, tone(note(m), 0.45, ((1, 1), (2, 0.4), (3, 0.15)), 0.003, 0.12),
                0.045)
        # Melody.
        for beat, length, m in MELODY[b]:
            add(t0 + beat * BEAT, tone(note(m), length * BEAT + 0.25, ((1, 1), (2, 0.12), (3, 0.05)),
                                       0.03, 0.5, vibrato=0.004), 0.11)
        # A soft shaker on the off-beats.
        for beat in range(4):
            hat = rng.uniform(-1, 1, int(0.05 * RATE)) * env(int(0.05 * RATE), 0.001, decay=0.012)
            add(t0 + (beat + 0.5) * BEAT, hat, 0.025)
    out = buf[:n].copy()
    out[:tail] += buf[n:]
    return normalise(out, 0.6)


# --- encoding ---------------------------------------------------------------------------------

def wav_bytes(x):
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2").tobytes()
    bio = io.BytesIO()
    with wave.open(bio, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm)
    return bio.getvalue()


def ogg_bytes(x, quality=3):
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.wav"), os.path.join(d, "out.ogg")
        with open(src, "wb") as f:
            f.write(wav_bytes(x))
        try:
            subprocess.run(["oggenc", "-Q", "--serial", str(SERIAL), "-q", str(quality), "-o", dst,
                            src], check=True)
        except FileNotFoundError:
            raise RuntimeError("oggenc not found: install vorbis-tools (scripts/install-deps.sh)")
        except subprocess.CalledProcessError as e:
            raise RuntimeError("oggenc failed with status %d" % e.returncode)
        with open(dst, "rb") as f:
            return f.read()


EFFECTS = {
    "res/sound/no_match.ogg": no_match,
    "res/sound/bombexplode.ogg": bomb,
    "res/sound/icebreak.ogg": ice_crack,
    "res/sound/chainbreak.ogg": chain_clank,
    "res/sound/match5.ogg": colour_bomb_zap,
    "res/sound/objectcollect.ogg": collect_ding,
    "res/sound/specialgenrate.ogg": special_made,
}


def make_effects():
    out = {path: ogg_bytes(fn()) for path, fn in EFFECTS.items()}
    out["res/sound/match2.wav"] = wav_bytes(match_pop())
    for k in (1, 2, 3):
        out["res/sound/final star %d.ogg" % k] = ogg_bytes(final_star(k))
    return out


def make_music():
    return {"res/sound/menu.ogg": ogg_bytes(menu_music(), quality=2)}
