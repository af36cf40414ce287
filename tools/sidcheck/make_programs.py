#!/usr/bin/env python3
"""Writes checks.prg, a C64 sound program of the game's layout whose subtunes each exercise one
behaviour of the SID, and checks.txt, which names every subtune and the tick at which each of its
segments starts (the measuring script reads it).

  python3 make_programs.py OUT_DIR

The program is a small interpreter: every subtune is a script of register writes and waits, so
adding a check is adding a script here, not 6502 code.
  r, v        write SID register r (0-24) with v
  0x80 | n    wait n ticks (1-127): the play routine returns and resumes n calls later
  0xFF        end: the tune's active flag drops to 0
"""
import os, sys

LOAD = 0x1000
SID = 0xD400
PTR = 0xFB  # zero-page pointer into the running script
PAL = 985248.0


def freq(hz):
    return min(0xFFFF, int(round(hz * 16777216.0 / PAL)))


class Script:
    def __init__(self, name):
        self.name = name
        self.bytes = []
        self.tick = 0
        self.marks = []  # (label, start tick, ticks)

    def w(self, *pairs):
        for r, v in pairs:
            self.bytes += [r, v & 0xFF]
        return self

    def freq(self, voice, hz):
        f = freq(hz)
        return self.w((voice * 7, f & 0xFF), (voice * 7 + 1, f >> 8))

    def wait(self, ticks):
        self.tick += ticks
        while ticks > 0:
            n = min(ticks, 127)
            self.bytes.append(0x80 | n)
            ticks -= n
        return self

    def segment(self, label, ticks):
        self.marks.append((label, self.tick, ticks))
        return self.wait(ticks)

    def end(self):
        self.bytes.append(0xFF)
        return self


def silence(s):
    for v in range(3):
        s.w((v * 7 + 4, 0x08), (v * 7 + 4, 0x00))
    return s


def plain_voice(name, control, hz=440.0, pulse=0x800):
    s = Script(name)
    s.w((24, 0x0F), (5, 0x00), (6, 0xF0), (2, pulse & 0xFF), (3, pulse >> 8))
    s.freq(0, hz).w((4, control | 1))
    s.wait(10).segment("wave", 100)
    s.w((4, control))
    return s.wait(10).end()


def combined():
    s = Script("combined")
    s.w((24, 0x0F), (5, 0x00), (6, 0xF0), (2, 0x00), (3, 0x08))
    for control in (0x30, 0x50, 0x60, 0x70):
        for hz in (110.0, 440.0, 1760.0):
            s.freq(0, hz).w((4, control | 1))
            s.wait(5).segment(f"c{control:02x}_{int(hz)}", 25)
            s.w((4, 0x08), (4, 0x00)).wait(10)
    # The plain pulse at the same level for reference.
    s.freq(0, 440.0).w((4, 0x41)).wait(5).segment("pulse", 25)
    return s.w((4, 0x40)).wait(5).end()


def volume_steps():
    # No voice: every tick switches the volume between 0 and 15; then a plain pulse to hold the
    # steps against.
    s = Script("volume")
    for i in range(50):
        s.w((24, 0x0F if i % 2 == 0 else 0x00)).wait(1)
    s.marks.append(("steps", 0, 50))
    s.w((24, 0x00)).wait(25)
    s.w((24, 0x0F), (5, 0x00), (6, 0xF0), (2, 0x00), (3, 0x08)).freq(0, 440.0).w((4, 0x41))
    s.wait(10).segment("pulse", 40)
    return s.w((4, 0x40)).wait(5).end()


def voice_offset():
    # A gated voice without a waveform (the envelope alone), every 5 ticks; then voice 3 alone,
    # switched off and on with the mixer's voice-3-off bit; then a plain pulse.
    s = Script("voice_offset")
    s.w((24, 0x0F), (5, 0x00), (6, 0xF0), (19, 0x00), (20, 0xF0)).wait(25)
    start = s.tick
    for i in range(10):
        s.w((4, 0x01)).wait(5).w((4, 0x00)).wait(5)
    s.marks.append(("gate", start, s.tick - start))
    s.w((4, 0x08), (4, 0x00)).wait(30)
    s.w((18, 0x01)).wait(5)
    start = s.tick
    for i in range(10):
        s.w((24, 0x8F)).wait(5).w((24, 0x0F)).wait(5)
    s.marks.append(("voice3_off", start, s.tick - start))
    s.w((18, 0x00)).wait(30)
    s.w((2, 0x00), (3, 0x08)).freq(0, 440.0).w((4, 0x41))
    s.wait(10).segment("pulse", 40)
    return s.w((4, 0x40)).wait(5).end()


CUTOFFS = (0, 128, 256, 384, 512, 640, 768, 832, 1024, 1088, 1280, 1536, 1600, 1792, 2047)


def cutoff_sweep():
    # White noise through the resonant band-pass at each cut-off: the peak of its spectrum is the
    # cut-off.
    s = Script("cutoff")
    s.w((23, 0xF1), (24, 0x2F), (5, 0x00), (6, 0xF0), (0, 0xFF), (1, 0xFF), (4, 0x81))
    for c in CUTOFFS:
        s.w((21, c & 7), (22, c >> 3)).wait(5).segment(f"fc{c}", 25)
    return s.w((4, 0x80)).wait(5).end()


def high_pass():
    # A 440 Hz saw unfiltered, then through the high-pass at three cut-offs without and with
    # resonance.
    s = Script("highpass")
    s.w((24, 0x0F), (5, 0x00), (6, 0xF0)).freq(0, 440.0).w((4, 0x21)).wait(10).segment("direct", 25)
    for res in (0x00, 0xF0):
        for c in (512, 1024, 1536):
            s.w((23, res | 1), (24, 0x4F), (21, c & 7), (22, c >> 3)).wait(10)
            s.segment(f"hp{c}_r{res >> 4}", 25)
    return s.w((4, 0x20)).wait(5).end()


def loud_resonant_high_pass():
    # Everything at its loudest: three low pulses, all filtered, resonant high-pass and band-pass,
    # volume 15, each voice gated again now and then.
    s = Script("loud_hp")
    s.w((21, 0), (22, 0x20), (23, 0xF7), (24, 0x6F))
    for v, hz in enumerate((55.0, 82.5, 110.0)):
        s.w((v * 7 + 2, 0x00), (v * 7 + 3, 0x08), (v * 7 + 5, 0x00), (v * 7 + 6, 0xF0)).freq(v, hz)
    start = s.tick
    for i in range(8):
        s.w((4, 0x41), (11, 0x41), (18, 0x41)).wait(20)
        s.w((4, 0x40), (11, 0x40), (18, 0x40)).wait(3)
        s.w((22, (0x20 + i * 24) & 0xFF))
    s.marks.append(("all", start, s.tick - start))
    return s.end()


def tune():
    # A short looping piece of music: pulse bass, saw lead with ADSR, triangle ring and a noise
    # drum, the way the game's songs use the chip (also the music subtune the loop search plays).
    s = Script("tune")
    s.w((24, 0x1F), (21, 0x00), (22, 0x40), (23, 0x21))
    s.w((2, 0x00), (3, 0x06), (5, 0x09), (6, 0x00))      # bass
    s.w((12, 0x58), (13, 0xA9))                          # lead
    s.w((19, 0x00), (20, 0xF9))                          # drum / ring
    notes = [(110, 440), (110, 523), (147, 587), (131, 659), (110, 440), (165, 494), (147, 587), (131, 523)]
    start = s.tick
    for i, (bass, lead) in enumerate(notes):
        s.freq(0, bass).w((4, 0x41)).freq(1, lead).w((11, 0x21))
        if i % 2 == 0:
            s.w((14, 0x00), (15, 0x28), (18, 0x81))
        else:
            s.freq(2, lead / 2).w((18, 0x15))
        s.wait(12).w((4, 0x40), (18, 0x80 if i % 2 == 0 else 0x14)).wait(3).w((11, 0x20)).wait(10)
    s.marks.append(("music", start, s.tick - start))
    return s.w((4, 0x40), (11, 0x20), (18, 0x10)).wait(20).end()


def ring_sync():
    s = Script("ring_sync")
    s.w((24, 0x0F), (5, 0x00), (6, 0xF0), (19, 0x00), (20, 0xF0))
    s.freq(0, 440.0).freq(2, 293.0).w((4, 0x15)).wait(5).segment("ring", 50)
    s.w((4, 0x23)).wait(5).segment("sync", 50)
    return s.w((4, 0x20)).wait(10).end()


def envelopes():
    s = Script("envelopes")
    s.w((24, 0x0F), (2, 0x00), (3, 0x08)).freq(0, 330.0)
    start = s.tick
    for ad, sr, hold in ((0x00, 0xF0, 20), (0x59, 0x8A, 40), (0x9A, 0x49, 60), (0x26, 0x03, 15)):
        s.w((5, ad), (6, sr), (4, 0x41)).wait(hold).w((4, 0x40)).wait(40)
    s.marks.append(("adsr", start, s.tick - start))
    return s.end()


def noise():
    s = Script("noise")
    s.w((24, 0x0F), (5, 0x00), (6, 0xF0))
    for hz in (200.0, 1000.0, 3800.0):
        s.freq(0, hz).w((4, 0x81)).wait(5).segment(f"noise{int(hz)}", 25)
    return s.w((4, 0x80)).wait(10).end()


def build():
    subtunes = [
        plain_voice("pulse", 0x40), plain_voice("saw", 0x20), plain_voice("triangle", 0x10),
        plain_voice("noise_level", 0x80), combined(), volume_steps(), voice_offset(), cutoff_sweep(),
        high_pass(), loud_resonant_high_pass(), tune(), ring_sync(), envelopes(), noise(),
    ]
    return [s.end() if s.bytes[-1] != 0xFF else s for s in subtunes]


class Asm:
    def __init__(self, origin):
        self.origin, self.out, self.labels, self.fix = origin, [], {}, []

    def here(self):
        return self.origin + len(self.out)

    def label(self, name):
        self.labels[name] = self.here()

    def b(self, *v):
        self.out += list(v)

    def abs(self, op, target):
        self.out.append(op)
        self.fix.append((len(self.out), target, 'abs'))
        self.out += [0, 0]

    def br(self, op, target):
        self.out.append(op)
        self.fix.append((len(self.out), target, 'rel'))
        self.out.append(0)

    def bytes(self):
        for at, t, kind in self.fix:
            addr = self.labels[t] if isinstance(t, str) else t
            if kind == 'abs':
                self.out[at:at + 2] = [addr & 0xFF, addr >> 8]
            else:
                off = addr - (self.origin + at + 1)
                assert -128 <= off <= 127, t
                self.out[at] = off & 0xFF
        return bytes([self.origin & 0xFF, self.origin >> 8] + self.out)


def assemble(subtunes):
    a = Asm(LOAD)
    a.abs(0x4C, 'play'); a.abs(0x4C, 'init'); a.abs(0x4C, 'stop')
    a.b(*([0] * 9)); a.b(0x20)             # L + 18: the engine's parameter byte
    active, wait = LOAD + 19, LOAD + 20
    a.b(0, 0)
    a.label('play')
    a.abs(0xAD, active); a.br(0xD0, 'go'); a.b(0x60)            # LDA active / BNE / RTS
    a.label('go')
    a.abs(0xCE, wait); a.br(0xD0, 'out')                        # DEC wait / BNE out
    a.label('next')
    a.b(0xA0, 0x00, 0xB1, PTR); a.br(0x30, 'cmd')              # LDY #0 / LDA (ptr),Y / BMI cmd
    a.b(0xAA, 0xC8, 0xB1, PTR); a.abs(0x9D, SID)              # TAX / INY / LDA (ptr),Y / STA SID,X
    a.b(0xA9, 2, 0x20); a.fix.append((len(a.out), 'adv', 'abs')); a.b(0, 0)   # LDA #2 / JSR adv
    a.abs(0x4C, 'next')
    a.label('cmd')
    a.b(0xC9, 0xFF); a.br(0xF0, 'end')                          # CMP #$FF / BEQ end
    a.b(0x29, 0x7F); a.abs(0x8D, wait)                          # AND #$7F / STA wait
    a.b(0xA9, 1, 0x20); a.fix.append((len(a.out), 'adv', 'abs')); a.b(0, 0)
    a.label('out'); a.b(0x60)
    a.label('end')
    a.b(0xA9, 0); a.abs(0x8D, active); a.b(0x60)
    a.label('adv')                                              # ptr += A
    a.b(0x18, 0x65, PTR, 0x85, PTR); a.br(0x90, 'r'); a.b(0xE6, PTR + 1)
    a.label('r'); a.b(0x60)
    a.label('stop')
    a.b(0xA9, 0); a.abs(0x8D, active)
    for v in (4, 11, 18):
        a.abs(0x8D, SID + v)
    a.b(0x60)
    a.label('init')
    a.abs(0xBD, 'lo'); a.b(0x85, PTR); a.abs(0xBD, 'hi'); a.b(0x85, PTR + 1)
    a.b(0xA9, 1); a.abs(0x8D, active); a.abs(0x8D, wait); a.b(0x60)
    starts = []
    body = []
    # Scripts follow the tables.
    table_at = a.here()
    base = table_at + 2 * len(subtunes)
    for s in subtunes:
        starts.append(base + len(body))
        body += s.bytes
    a.label('lo'); a.b(*[x & 0xFF for x in starts])
    a.label('hi'); a.b(*[x >> 8 for x in starts])
    a.b(*body)
    return a.bytes()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    os.makedirs(out, exist_ok=True)
    subtunes = build()
    prg = assemble(subtunes)
    with open(os.path.join(out, 'checks.prg'), 'wb') as f:
        f.write(prg)
    with open(os.path.join(out, 'checks.txt'), 'w') as f:
        for i, s in enumerate(subtunes):
            f.write(f"{i} {s.name} {s.tick + 10}")
            for label, start, ticks in s.marks:
                f.write(f" {label}:{start}:{ticks}")
            f.write("\n")
    print(f"{len(prg)} bytes, {len(subtunes)} subtunes")


if __name__ == '__main__':
    main()
