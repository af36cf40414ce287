#!/usr/bin/env python3
"""Measures the renderings of checks.prg (make_programs.py) side by side, one column per
directory of subNN.pcm files (raw signed 16-bit mono at 44100 Hz, e.g. ours from sid_render and
other renderings of the same program).

  /usr/bin/python3 measure.py checks.txt DIR [DIR ...]

Per segment of every subtune it prints a figure chosen for the behaviour the subtune checks:
  level   AC RMS in dBFS over the segment (the plain waveforms, the combined ones, the high pass)
  rel     that level minus the plain pulse's in the same subtune
  step    the height of the output's steps (volume writes, gates without a waveform, voice 3
          off) against the pulse's peak-to-peak swing, in dB
  peak    the band-pass peak in Hz (the cut-off sweep)
  clip    samples that clip once scaled to the game's full volume (1.5), and the peak
Windows leave out the segment's first three ticks and its last one, so a rendering that starts
its first play call a little late measures the same window.
"""
import sys
import numpy as np

RATE = 44100
TICK = RATE / 50.0


def read(path):
    return np.fromfile(path, dtype='<i2').astype(np.float64)


def highpass(x, fc=30.0):
    # Two first-order high passes, as the comparison script does: the slow drift of the output
    # stage after a step is no part of a waveform's level.
    f = np.fft.rfftfreq(len(x), 1.0 / RATE)
    h = (1j * f / fc) / (1 + 1j * f / fc)
    return np.fft.irfft(np.fft.rfft(x) * h * h, len(x))


def window(x, start, ticks):
    a = int((start + 3) * TICK)
    b = int((start + ticks - 1) * TICK)
    return x[a:b]


def level(w):
    w = w - w.mean()
    return 20 * np.log10(max(np.sqrt(np.mean(w * w)), 1e-6) / 32768.0)


def step(w, block, reach):
    # The height of the one step in each block of samples: the largest change across `reach`
    # samples, the median over the blocks. Short enough that the output stage's slow drift back to
    # zero does not count.
    d = np.abs(w[2 * reach:] - w[:-2 * reach])
    blocks = [d[s:s + block].max() for s in range(0, len(d) - block, block)]
    return float(np.median(blocks))


def band_peak(w):
    n = 4096
    spec = np.zeros(n // 2 + 1)
    hann = np.hanning(n)
    for s in range(0, len(w) - n, n // 2):
        spec += np.abs(np.fft.rfft((w[s:s + n] - w[s:s + n].mean()) * hann)) ** 2
    lo = int(30 * n / RATE)
    k = lo + int(np.argmax(spec[lo:]))
    return k * RATE / n


def main():
    spec, dirs = sys.argv[1], sys.argv[2:]
    print(f"{'subtune/segment':<26}" + ''.join(f"{d[-18:]:>20}" for d in dirs))
    for line in open(spec):
        parts = line.split()
        sub, name = int(parts[0]), parts[1]
        marks = [(m.split(':')[0], int(m.split(':')[1]), int(m.split(':')[2])) for m in parts[3:]]
        data = [read(f"{d}/sub{sub:02d}.pcm") for d in dirs]
        hp = [highpass(x) if name not in ('volume', 'voice_offset', 'cutoff') else x for x in data]
        rows = []
        pulse = [None] * len(dirs)
        for label, start, ticks in marks:
            if label == 'pulse':
                pulse = [level(window(x, start, ticks)) for x in hp]
        for label, start, ticks in marks:
            cells = []
            for i, x in enumerate(data):
                w = window(hp[i], start, ticks)
                if name == 'cutoff':
                    cells.append(f"peak {band_peak(w):7.0f}")
                elif name == 'volume' and label == 'steps' or name == 'voice_offset' and label != 'pulse':
                    # Against the pulse's peak-to-peak swing: twice its RMS.
                    pm = [m for m in marks if m[0] == 'pulse'][0]
                    pw = window(highpass(x), pm[1], pm[2])
                    pp = 2 * np.sqrt(np.mean((pw - pw.mean()) ** 2))
                    block, reach = (int(TICK), 20) if name == 'volume' else (int(5 * TICK), 250)
                    cells.append(f"step {20 * np.log10(max(step(w, block, reach), 1e-6) / pp):6.1f}")
                elif name in ('combined',) and label != 'pulse':
                    cells.append(f"{level(w):6.1f} rel {level(w) - pulse[i]:6.1f}")
                elif name in ('loud_hp', 'tune'):
                    clip = int(np.sum(np.abs(x * 1.5) > 32767))
                    cells.append(f"clip {clip} pk {int(np.max(np.abs(x)))}")
                else:
                    cells.append(f"level {level(w):6.1f}")
            if name == 'volume' and label == 'pulse' or name == 'voice_offset' and label == 'pulse':
                cells = [f"level {level(window(x, start, ticks)):6.1f}" for x in data]
            rows.append((f"{sub:02d} {name}/{label}", cells))
        for label, cells in rows:
            print(f"{label:<26}" + ''.join(f"{c:>20}" for c in cells))


if __name__ == '__main__':
    main()
