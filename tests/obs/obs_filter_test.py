"""The "FFGL Effect" filter in the real OBS Studio (Debian's 29), under Xvfb
with a portable configuration: pictures compared with lumivex-render's,
settings over the websocket, removal, a scene collection saved and loaded,
a recording, our second module, modules that must be refused.

Usage: obs_filter_test.py BUILD_DIR SOURCE_DIR"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from obs_session import ObsSession  # noqa: E402
from png_pixels import difference, read_png  # noqa: E402

BUILD, SOURCE = (os.path.abspath(p) for p in sys.argv[1:3])
RENDER = os.path.join(BUILD, "tools", "lumivex_render", "lumivex-render")
MODULES = os.path.join(BUILD, "test-modules")
PROBE = os.path.join(MODULES, "ProbeEffect.so")
PORTRAIT = os.path.join(SOURCE, "samples", "astronaut.png")
COFFEE = os.path.join(SOURCE, "samples", "coffee.png")
FILTER = "ffgl_effect_filter"
# The screenshot is taken at the source's own size (no scaling) and sent
# as PNG (lossless), so the filter's picture arrives byte for byte; what
# is left is rounding in GL passes, which the same driver does alike.
TOLERANCE = 1

failures = []
work = tempfile.mkdtemp(prefix="obs-filter-test-")


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def rendered(picture, *args):
    out = os.path.join(work, "render-%d.png" % len(os.listdir(work)))
    subprocess.run([RENDER, picture, out] + list(args), check=True, stdout=subprocess.DEVNULL)
    return read_png(out)


def shot(obs, source, settle=0.7):
    time.sleep(settle)  # a few frames: settings reach the graphics thread at the next tick
    return read_png(obs.screenshot(source, os.path.join(work, "shot-%d.png" % len(os.listdir(work)))))


def same(a, b, what, tolerance=TOLERANCE):
    largest, mean, _ = difference(a, b)
    check(largest <= tolerance, "%s (largest difference %d, mean %.3f levels)" % (what, largest, mean))


def differs(a, b, what):
    largest, mean, share = difference(a, b)
    check(share > 0.05, "%s (%.0f %% of pixels changed)" % (what, share * 100))


def add_image(obs, scene, name, path):
    obs.request("CreateInput", {"sceneName": scene, "inputName": name, "inputKind": "image_source",
                                "inputSettings": {"file": path}})


def set_filter(obs, source, settings, name="FFGL"):
    obs.request("SetSourceFilterSettings", {"sourceName": source, "filterName": name, "filterSettings": settings})


def filter_lines(log):
    return [line for line in log.splitlines() if "[FFGL Effect]" in line]


def session():
    return ObsSession(os.path.join(BUILD, "obs", "vando-lumivex-obs.so"), os.path.join(BUILD, "obs", "data"),
                      env={"FFGL_PLUGIN_PATH": MODULES})


def main():
    obs = session().start()
    try:
        run(obs)
    finally:
        code = obs.close_and_report()
        log = obs.last_log
        leaks = [l.split(": ", 1)[-1] for l in log.splitlines() if "Number of memory leaks" in l]
        check(code == 0 and leaks == ["Number of memory leaks: 0"],
              "OBS quits cleanly with filters on its sources, nothing of OBS's left allocated (exit status %s, %s)"
              % (code, leaks))
        lines = filter_lines(log)
        expected = ["NotAnEffect.so", "ProbeSource.so: it is a source, not an effect", "Gone.so: the file is missing"]
        check(len(lines) == len(expected) and all(any(e in l for l in lines) for e in expected),
              "the filter's log lines are one per refused module, with the reason:\n    " + "\n    ".join(lines))
        module_errors = [l for l in log.splitlines() if "[FFGL]" in l and ("error" in l.lower() or "fail" in l.lower())]
        check(not module_errors, "no module logged an error: %s" % module_errors)
        obs.remove()
    # Switching scene collections costs OBS 29 one allocation of its own
    # (it reports "Number of memory leaks: 1" without any filter), so this
    # runs in an OBS of its own.
    obs = session().start()
    try:
        run_collection(obs)
    finally:
        code = obs.close_and_report()
        check(code == 0, "OBS quits cleanly after switching scene collections (exit status %s)" % code)
        check(not filter_lines(obs.last_log), "no log line from the filter: %s" % filter_lines(obs.last_log))
        obs.remove()


def run(obs):
    obs.request("CreateScene", {"sceneName": "Test"})
    obs.request("SetCurrentProgramScene", {"sceneName": "Test"})
    add_image(obs, "Test", "Portrait", PORTRAIT)
    plain = read_png(PORTRAIT)
    same(shot(obs, "Portrait", 1.0), plain, "the source's screenshot is the picture itself", 0)

    # Our module, preselected; the look by name.
    obs.request("CreateSourceFilter", {"sourceName": "Portrait", "filterName": "FFGL", "filterKind": FILTER,
                                       "filterSettings": {"Look": "Golden Hour"}})
    golden = shot(obs, "Portrait", 1.5)
    same(golden, rendered(PORTRAIT, "--look", "Golden Hour"), "Golden Hour in OBS is lumivex-render's")

    set_filter(obs, "Portrait", {"Light Angle": 90.0, "Key Color": 0xFF3366FF, "Colors": "Custom"})
    changed = shot(obs, "Portrait")
    differs(changed, golden, "a setting changed over the websocket changes the next picture")
    same(changed, rendered(PORTRAIT, "--look", "Golden Hour", "--set", "Light Angle=90", "--set", "Colors=Custom",
                           "--set", "Key Color=1,0.4,0.2"), "... to lumivex-render's of the same settings")

    # A new size of the source: the instance follows it.
    obs.request("SetInputSettings", {"inputName": "Portrait", "inputSettings": {"file": COFFEE}})
    resized = shot(obs, "Portrait", 1.0)
    same(resized, rendered(COFFEE, "--look", "Golden Hour", "--set", "Light Angle=90", "--set", "Colors=Custom",
                           "--set", "Key Color=1,0.4,0.2"), "the source resized to 600x400: the effect follows")
    obs.request("SetInputSettings", {"inputName": "Portrait", "inputSettings": {"file": PORTRAIT}})

    obs.request("RemoveSourceFilter", {"sourceName": "Portrait", "filterName": "FFGL"})
    same(shot(obs, "Portrait"), plain, "removing the filter restores the source", 0)

    # A 5 s recording with an animated look: its frames move.
    obs.request("CreateSourceFilter", {"sourceName": "Portrait", "filterName": "FFGL", "filterKind": FILTER,
                                       "filterSettings": {"Look": "Disco Ball"}})
    time.sleep(0.5)
    obs.request("StartRecord")
    time.sleep(5.0)
    path = obs.request("StopRecord")["outputPath"]
    time.sleep(1.0)
    frames = []
    for at in ("1.0", "3.5"):
        out = os.path.join(work, "frame-%s.png" % at)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", at, "-i", path, "-frames:v", "1",
                        "-vf", "crop=512:512:0:0", out], check=True)
        frames.append(read_png(out))
    differs(frames[0], frames[1], "a 5 s recording with Disco Ball has moving frames")

    # Our second module, with parameters of every kind, in the same filter.
    add_image(obs, "Test", "Probe", PORTRAIT)
    probe = {"ffgl_module": PROBE, "Gain": 0.5, "Steps": 16, "Invert": True, "Pattern": "Red Bar",
             "Tint": 0xFF80FFFF, "Caption": "from OBS", "Mask File": COFFEE}
    obs.request("CreateSourceFilter", {"sourceName": "Probe", "filterName": "FFGL", "filterKind": FILTER,
                                       "filterSettings": probe})
    first = shot(obs, "Probe", 1.0)
    reference = rendered(PORTRAIT, "--plugin", PROBE, "--set", "Gain=0.5", "--set", "Steps=16", "--set",
                         "Invert=on", "--set", "Pattern=Red Bar", "--set", "Tint=1,1,0.5015686",
                         "--set", "Caption=from OBS")
    same(right_part(first), right_part(reference), "Probe Effect's slider, toggle and colour as lumivex-render's")
    w, h, px = first
    at = ((h - 1) * w) * 4
    check(tuple(px[at:at + 3]) == (255, 0, 0), "Probe Effect's option and integer: a full red bar (%s)" %
          (tuple(px[at:at + 3]),))
    later = shot(obs, "Probe", 1.0)
    check(first[2] != later[2], "Probe Effect's bar moves with the host's time")

    # Modules that cannot be hosted: the source unchanged, one log line each.
    for name, module in (("NotAnEffect", os.path.join(MODULES, "NotAnEffect.so")),
                         ("ProbeSource", os.path.join(MODULES, "ProbeSource.so")),
                         ("Gone", os.path.join(work, "Gone.so"))):
        add_image(obs, "Test", name, PORTRAIT)
        obs.request("CreateSourceFilter", {"sourceName": name, "filterName": "FFGL", "filterKind": FILTER,
                                           "filterSettings": {"ffgl_module_file": module}})
        same(shot(obs, name), plain, "%s: refused, the source shows unchanged" % os.path.basename(module), 0)


def run_collection(obs):
    obs.request("CreateScene", {"sceneName": "Test"})
    obs.request("SetCurrentProgramScene", {"sceneName": "Test"})
    add_image(obs, "Test", "Portrait", PORTRAIT)
    # Saved and loaded: a collection switched away from is saved, and
    # loaded again when switched back (every source destroyed and made anew).
    obs.request("CreateSourceFilter", {"sourceName": "Portrait", "filterName": "FFGL", "filterKind": FILTER,
                                       "filterSettings": {"Look": "Rembrandt", "Saturation": 1.5}})
    before = shot(obs, "Portrait", 1.0)
    obs.request("CreateSceneCollection", {"sceneCollectionName": "Other"})
    time.sleep(1.0)
    with open(os.path.join(obs.config, "basic", "scenes", "Portable.json")) as f:
        saved = json.load(f)
    stored = [flt["settings"] for src in saved["sources"] for flt in src.get("filters", []) if flt["id"] == FILTER]
    check(stored and stored[0].get("Look") == "Rembrandt" and stored[0].get("Saturation") == 1.5,
          "the scene collection stores the values under the parameters' names: %s" % stored)
    obs.request("SetCurrentSceneCollection", {"sceneCollectionName": "Portable"})
    time.sleep(1.5)
    same(shot(obs, "Portrait", 1.0), before, "the scene collection loaded again gives the same picture", 0)


def right_part(picture):
    """The picture without its left eighth, where Probe Effect draws its bar."""
    w, h, px = picture
    x0 = w // 8 + 1
    rows = bytearray()
    for y in range(h):
        rows += px[(y * w + x0) * 4:(y + 1) * w * 4]
    return (w - x0, h, rows)


if __name__ == "__main__":
    try:
        main()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failed" % len(failures) if failures else "all passed")
    sys.exit(1 if failures else 0)
