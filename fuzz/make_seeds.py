#!/usr/bin/env python3
"""Writes the plugMain fuzzer's seed corpus (fuzz/corpus/*.bin).

Each seed is a script in the fuzzer's input format (see the head of
plugmain_fuzzer.cpp): host calls a real host makes, and the odd ones it
should not. The corpus is committed; run this again after changing the
format, the look or control tables, or to add seeds:
python3 fuzz/make_seeds.py  (scripts/fuzz.sh fails while the committed
seeds differ from what this writes)
"""
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")
EFFECT = os.path.join(HERE, "..", "effect")


def _table_rows(header, row):
    with open(os.path.join(EFFECT, header), encoding="utf-8") as f:
        return re.findall(row, f.read(), re.MULTILINE)


# The counts, from the look and control tables (a colour is three parameters).
LOOK_COUNT = len(_table_rows("looks.h", r'^\s*\{"[^"]+", "\w+"'))
PARAMETER_COUNT = sum(3 if kind == "colour" else 1
                      for kind in _table_rows("controls.h", r'^\s*\{"[^"]+", ControlKind::(\w+)'))
LAST_PARAMETER, LAST_LOOK = PARAMETER_COUNT - 1, LOOK_COUNT - 1

# Function codes.
GET_INFO, DEINITIALISE, GET_NUM_PARAMETERS, GET_PARAMETER_NAME = 0, 2, 4, 5
GET_PARAMETER_DEFAULT, GET_PARAMETER_DISPLAY, SET_PARAMETER, GET_PARAMETER = 6, 7, 8, 9
GET_PLUGIN_CAPS, GET_EXTENDED_INFO, GET_PARAMETER_TYPE, GET_INPUT_STATUS = 10, 13, 15, 16
PROCESS_OPENGL, INSTANTIATE_GL, DEINSTANTIATE_GL, SET_TIME = 17, 18, 19, 20
CONNECT, DISCONNECT, RESIZE = 21, 22, 23
GET_NUM_PARAMETER_ELEMENTS, GET_PARAMETER_USAGE, GET_PLUGIN_SHORT_NAME, INITIALISE_V2 = 31, 32, 33, 34
GET_PARAMETER_ELEMENT_NAME, GET_PARAMETER_ELEMENT_VALUE, SET_PARAMETER_ELEMENT_VALUE = 35, 36, 37
SET_BEATINFO, SET_HOSTINFO, SET_SAMPLERATE, GET_RANGE, GET_THUMBNAIL = 38, 39, 40, 41, 42
GET_NUM_FILE_PARAMETER_EXTENSIONS, GET_FILE_PARAMETER_EXTENSION, GET_PARAMETER_VISIBILITY = 43, 44, 45
GET_PARAMETER_EVENTS, GET_NUM_ELEMENT_SEPARATORS, GET_SEPARATOR_ELEMENT_INDEX = 46, 47, 48
ENABLE_PLUGIN_CAP, GET_PARAM_GROUP, GET_PARAM_DISPLAY_NAME = 49, 50, 51

# Instance choices (the fuzzer's instance byte).
NULL, LIVE0, STALE, FOREIGN = 0, 1, 5, 6


def live(i):
    return 1 + 8 * i  # the i-th live instance (modulo how many live)


RECORD, NO_RECORD = 1, 0

# Special numbers, as the fuzzer's tables number them.
NAN, NEG_NAN, INF, NEG_INF = 0, 1, 2, 3
FLT_MAX, NEG_FLT_MAX, BIG, NEG_BIG = 9, 10, 11, 12


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def u64(v):
    return struct.pack("<Q", v & 0xFFFFFFFFFFFFFFFF)


def index(v):
    if v < 40:
        return bytes([v])
    return bytes([0x30]) + u32(v)


def dimension(v):
    if v < 128:
        return bytes([v])
    return bytes([255]) + u32(v)


def special(k):
    return bytes([k])


def number(v):
    """A float the fuzzer reads back exactly: on the quarter grid or raw."""
    q = (v + 8.0) * 4.0
    if q == int(q) and 0 <= q <= 103:
        return bytes([int(q) + 24])
    return bytes([128]) + struct.pack("<f", v)


def time(v):
    return bytes([128]) + struct.pack("<d", v)


def text(t):
    if t is None:
        return bytes([72])
    if isinstance(t, int):  # one of the long made-up texts: 0..7
        return bytes([64 + t])
    b = t.encode("latin-1")
    assert len(b) < 64
    return bytes([len(b)]) + b


def call(code, instance=NULL, record=RECORD, args=b""):
    return bytes([code, instance, record]) + args


def raw_call(code, instance=NULL, record=RECORD, args=b""):
    return bytes([0xFF]) + u32(code) + bytes([instance, record]) + args


def viewport(w=64, h=48, x=None, y=None):
    shape = 0 if x is not None else 1
    args = b""
    if x is not None:
        args += dimension(x) + dimension(y)
    if w != 64:
        shape |= 4
    if h != 48:
        shape |= 8
    if shape & 4:
        args += dimension(w)
    if shape & 8:
        args += dimension(h)
    return bytes([shape]) + args


def instantiate(w=64, h=48, x=None, y=None):
    return call(INSTANTIATE_GL, NULL, RECORD, viewport(w, h, x, y))


def resize(instance, w=64, h=48, x=None, y=None):
    return call(RESIZE, instance, RECORD, viewport(w, h, x, y))


def call_any_instance(code, value, record=RECORD, args=b""):
    """A call with an instance ID of any value (instance byte 7, then 8 bytes)."""
    return bytes([code, 7]) + u64(value) + bytes([record]) + args


# Texture entries: host texture 0 (64x48 RGBA8), 1 (16x16 float in 32x32), 2 (1x1);
# variant 0-2 as it is, 3 no handle, 4 a cube map, 5 the target's own texture,
# 6 a handle that follows, 7 four sizes that follow.
def _texture(which, variant, extra):
    # The entry byte c: c % 8 != 0 (not null), c % 3 == which, c / 8 % 8 == variant.
    for c in range(1, 256):
        if c % 8 != 0 and c % 3 == which and c // 8 % 8 == variant:
            return bytes([c]) + extra
    raise ValueError("no byte for that texture choice")


NULL_TEXTURE = bytes([0])


def frame(instance, textures=(None,), target=0, array=True):
    """textures: a list of texture-entry bytes (None = host texture 0 as it is)."""
    entries = [_texture(0, 0, b"") if t is None else t for t in textures]
    n = len(entries)
    shape = n + 6 * (1 if array else 0)
    args = bytes([shape])
    if array:
        args += b"".join(entries)
    args += bytes([target])
    return call(PROCESS_OPENGL, instance, RECORD, args)


def set_param(instance, i, value):
    return call(SET_PARAMETER, instance, RECORD, index(i) + bytes([0]) + value)


def set_param_text(instance, i, t):
    return call(SET_PARAMETER, instance, RECORD, index(i) + bytes([1]) + text(t))


def deinstantiate(instance):
    return call(DEINSTANTIATE_GL, instance, RECORD, index(0))


def hostile(k):
    return bytes([0xF0, k])


SEEDS = {}

# A host's ordinary evening: load, list the parameters, one instance, values, frames, unload.
s = call(INITIALISE_V2, NULL, RECORD, index(0))
s += call(GET_INFO, NULL, RECORD, index(0)) + call(GET_EXTENDED_INFO, NULL, RECORD, index(0))
s += call(GET_NUM_PARAMETERS, NULL, RECORD, index(0))
for i in (0, 1, 9, 10, LAST_PARAMETER):
    s += call(GET_PARAMETER_NAME, NULL, RECORD, index(i))
    s += call(GET_PARAMETER_TYPE, NULL, RECORD, index(i))
    s += call(GET_PARAMETER_DEFAULT, NULL, RECORD, index(i))
    s += call(GET_RANGE, NULL, RECORD, index(i))
    s += call(GET_PARAM_GROUP, NULL, RECORD, index(i) + bytes([32, 31]))
s += instantiate()
s += set_param(LIVE0, 0, number(3.0)) + set_param(LIVE0, 2, number(2.5)) + set_param(LIVE0, 8, number(1.0))
s += call(SET_BEATINFO, LIVE0, RECORD, number(120.0) + number(0.25))
s += call(SET_TIME, LIVE0, RECORD, time(1.5))
s += frame(LIVE0) + frame(LIVE0) + frame(LIVE0, target=1)
s += call(GET_PARAMETER_DISPLAY, LIVE0, RECORD, index(0)) + call(GET_PARAMETER, LIVE0, RECORD, index(3))
s += deinstantiate(LIVE0) + call(DEINITIALISE)
SEEDS["evening"] = s

# Every code once, without an instance and with a null record.
s = b""
for code in range(0, 64):
    s += call(code, NULL, NO_RECORD, index(1)) if code not in (PROCESS_OPENGL,) else call(code, NULL, NO_RECORD)
SEEDS["every-code-null"] = s

# Instance calls on IDs that are not live: before instantiate, stale, twice freed, foreign, any value.
s = frame(NULL) + deinstantiate(NULL)
s += instantiate() + deinstantiate(LIVE0)
s += frame(STALE) + deinstantiate(STALE) + set_param(STALE, 0, number(1.0))
s += frame(FOREIGN) + deinstantiate(FOREIGN) + call(RESIZE, FOREIGN, RECORD, viewport())
s += call_any_instance(PROCESS_OPENGL, 0xDEADBEEF, RECORD, bytes([1 + 6]) + _texture(0, 0, b"") + bytes([0]))
s += call_any_instance(DEINSTANTIATE_GL, 0x10, RECORD, index(0))
s += instantiate() + frame(LIVE0)
SEEDS["not-live"] = s

# Resize to nothing and back, and to sizes far from the target's.
s = instantiate() + frame(LIVE0)
s += resize(LIVE0, 0, 0) + frame(LIVE0) + resize(LIVE0, 64, 0) + frame(LIVE0)
s += resize(LIVE0, 0x80000000, 48) + frame(LIVE0)
s += resize(LIVE0) + frame(LIVE0)
s += resize(LIVE0, 400, 16384) + frame(LIVE0) + resize(LIVE0, 1, 1, 5, 7) + frame(LIVE0)
s += call(RESIZE, LIVE0, NO_RECORD) + frame(LIVE0)
SEEDS["resize"] = s

# Frames without a picture between frames with one.
s = instantiate() + frame(LIVE0)
s += frame(LIVE0, textures=[]) + frame(LIVE0)
s += frame(LIVE0, textures=[NULL_TEXTURE]) + frame(LIVE0)
s += frame(LIVE0, textures=[None], array=False) + frame(LIVE0)
s += frame(LIVE0, textures=[None, _texture(1, 0, b""), NULL_TEXTURE, None, None])
s += call(PROCESS_OPENGL, LIVE0, NO_RECORD) + frame(LIVE0)
SEEDS["no-input"] = s

# Inputs that lie: no handle, a cube map, the target being drawn, any name, odd sizes.
s = instantiate()
s += frame(LIVE0, textures=[_texture(0, 3, b"")])
s += frame(LIVE0, textures=[_texture(0, 4, b"")])
s += frame(LIVE0, textures=[_texture(0, 5, b"")])
s += frame(LIVE0, textures=[_texture(0, 6, u32(123456))])
s += frame(LIVE0, textures=[_texture(1, 7, dimension(16) + dimension(16) + dimension(0) + dimension(0))])
s += frame(LIVE0, textures=[_texture(2, 7, dimension(0xFFFFFFFF) + dimension(3) + dimension(1) + dimension(0x80000000))])
s += frame(LIVE0, target=2) + frame(LIVE0, target=3) + u32(99999)
SEEDS["bad-textures"] = s

# Texts: long, empty, null, through host info and through a text-typed set.
s = instantiate()
s += call(SET_HOSTINFO, LIVE0, RECORD, text("Some Host") + text("7.1"))
s += call(SET_HOSTINFO, LIVE0, RECORD, text(7) + text(None))
s += call(SET_HOSTINFO, LIVE0, RECORD, text(None) + text(5))
s += call(SET_HOSTINFO, LIVE0, NO_RECORD)
s += set_param_text(LIVE0, 0, 4) + set_param_text(LIVE0, 30, "x") + set_param_text(LIVE0, 1, None)
s += frame(LIVE0)
SEEDS["texts"] = s

# Not-finite and far-out values for every control, odd beats and times.
s = instantiate()
values = [special(NAN), special(INF), special(NEG_INF), special(FLT_MAX), special(NEG_BIG), number(-8.0), number(17.75)]
for i in range(0, PARAMETER_COUNT):
    s += set_param(LIVE0, i, values[i % len(values)])
s += set_param(LIVE0, PARAMETER_COUNT, number(1.0)) + set_param(LIVE0, 0xFFFFFFFF, special(NAN))
s += call(SET_BEATINFO, LIVE0, RECORD, special(NAN) + special(INF))
s += call(SET_BEATINFO, LIVE0, RECORD, special(BIG) + special(NEG_FLT_MAX))
s += call(SET_TIME, LIVE0, RECORD, time(float("nan"))) + call(SET_TIME, LIVE0, RECORD, time(-1e300))
s += frame(LIVE0) + frame(LIVE0)
for i in range(0, PARAMETER_COUNT):
    s += call(GET_PARAMETER_DISPLAY, LIVE0, RECORD, index(i))
s += call(SET_PARAMETER_ELEMENT_VALUE, LIVE0, RECORD, index(0) + index(LAST_LOOK) + special(NAN))
s += call(SET_PARAMETER_ELEMENT_VALUE, LIVE0, RECORD, index(0) + index(LOOK_COUNT) + number(1.0))
SEEDS["values"] = s

# Events and string buffers of every size.
s = instantiate()
s += call(GET_PARAMETER_EVENTS, LIVE0, RECORD, bytes([0x80]) + index(3))
s += call(GET_PARAMETER_EVENTS, LIVE0, RECORD, bytes([0]))
s += call(GET_PARAMETER_EVENTS, LIVE0, RECORD, bytes([1])) + call(GET_PARAMETER_EVENTS, LIVE0, RECORD, bytes([39]))
for i, size, limit in ((0, 1, 1), (1, 4, 3), (10, 255, 255), (30, 16, 16)):
    s += call(GET_PARAM_DISPLAY_NAME, LIVE0, RECORD, index(i) + bytes([size, limit]))
    s += call(GET_PARAM_GROUP, NULL, RECORD, index(i) + bytes([size, limit]))
s += call(GET_PARAM_GROUP, NULL, RECORD, index(0) + bytes([0]) + index(100))
s += call(GET_THUMBNAIL, NULL, RECORD, dimension(4) + dimension(4) + bytes([1]))
s += call(GET_PARAMETER_ELEMENT_NAME, LIVE0, RECORD, index(0) + index(LAST_LOOK))
s += call(GET_PARAMETER_ELEMENT_NAME, NULL, RECORD, index(9) + index(2))
s += call(GET_FILE_PARAMETER_EXTENSION, NULL, RECORD, index(0) + index(0))
s += call(GET_SEPARATOR_ELEMENT_INDEX, NULL, RECORD, index(0) + index(0))
SEEDS["buffers"] = s

# Hostile GL state left by the host before frames: each of the host
# library's 20 settings (ffgl_host/hostile_gl_state.cpp), then another
# framebuffer bound with an odd viewport.
s = instantiate() + frame(LIVE0)
for k in range(21):
    s += hostile(k) + frame(LIVE0)
s += bytes([0xFA]) + frame(LIVE0) + bytes([0xFB]) + bytes([0xFC])
SEEDS["hostile-state"] = s

# Several instances, interleaved, with their own sizes; one destroyed in the middle.
s = instantiate() + instantiate(48, 64) + instantiate(32, 32, 3, 4)
for r in range(3):
    for i in (2, 0, 1):
        s += set_param(live(i), 0, number(float(r * 3 + i))) + frame(live(i), target=i % 2)
s += deinstantiate(live(1)) + frame(live(0)) + frame(live(1)) + frame(STALE)
s += call(CONNECT, live(0)) + call(DISCONNECT, live(0)) + call(DISCONNECT, live(0))
SEEDS["instances"] = s

# FF_DEINITIALISE while an instance lives; then queries and frames.
s = instantiate() + call(DEINITIALISE) + frame(LIVE0) + call(GET_NUM_PARAMETERS) + call(DEINITIALISE)
s += call(DEINITIALISE) + call(GET_PARAMETER_NAME, NULL, RECORD, index(3)) + instantiate() + frame(live(1))
SEEDS["deinitialise"] = s

# Unknown and retired codes with pointer-looking values.
s = b""
for code in (1, 3, 11, 12, 14, 52, 63):
    s += bytes([code, NULL, RECORD]) + u64(0x4141414141414141)
s += raw_call(0xFFFFFFFF, NULL, RECORD) + u64(0x10)
s += raw_call(1000, FOREIGN, RECORD) + u64(0)
s += call(GET_PLUGIN_CAPS, NULL, RECORD, index(16)) + call(ENABLE_PLUGIN_CAP, NULL, RECORD, index(16))
SEEDS["unknown-codes"] = s

# Regression: a viewport 1.6 billion texels tall once made the maps crash the driver.
SEEDS["regress-tall-viewport"] = instantiate() + resize(LIVE0, 400, 1668180259) + frame(LIVE0)


def main():
    # --out DIR writes the seeds elsewhere (the fuzz script compares them
    # with the committed ones, so seeds aimed at the last look or parameter
    # follow the tables).
    out = sys.argv[2] if len(sys.argv) == 3 and sys.argv[1] == "--out" else OUT
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(SEEDS.items()):
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(data)
        print("%-16s %5d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
