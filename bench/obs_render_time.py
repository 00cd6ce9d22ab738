"""OBS Studio's own render time with and without the "FFGL Effect" filter.

A 1280x720 scene (our sample portrait stretched over the canvas) in
Debian's OBS under Xvfb, the filter on the scene itself so that it draws
the whole 1280x720 frame. In turn: no filter, OBS's own Color Correction
filter (what any effect filter costs in OBS: the scene drawn into a
texture and that drawn back), and ours; after each switch OBS's average
frame render time (GetStats, averageFrameRenderTime: the graphics
thread's time per frame, averaged by OBS) is read once it has settled.

Usage: obs_render_time.py BUILD_DIR SOURCE_DIR [ROUNDS] [LOOK]"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "obs"))
from obs_session import ObsSession  # noqa: E402

SETTLE = 4.0   # s after a switch before reading: OBS's average covers the frames since
READINGS = 4   # readings 0.5 s apart, their median per phase


def median_reading(obs):
    values = []
    for _ in range(READINGS):
        values.append(obs.request("GetStats")["averageFrameRenderTime"])
        time.sleep(0.5)
    return statistics.median(values)


def main():
    build, source = (os.path.abspath(p) for p in sys.argv[1:3])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    look = sys.argv[4] if len(sys.argv) > 4 else "Golden Hour"
    obs = ObsSession(os.path.join(build, "obs", "vando-lumivex-obs.so"), os.path.join(build, "obs", "data"),
                     width=1280, height=720, fps=30)
    obs.start()
    try:
        obs.request("CreateScene", {"sceneName": "Bench"})
        obs.request("SetCurrentProgramScene", {"sceneName": "Bench"})
        item = obs.request("CreateInput", {"sceneName": "Bench", "inputName": "Portrait", "inputKind": "image_source",
                                           "inputSettings": {"file": os.path.join(source, "samples", "astronaut.png")}})
        obs.request("SetSceneItemTransform", {"sceneName": "Bench", "sceneItemId": item["sceneItemId"],
                                              "sceneItemTransform": {"boundsType": "OBS_BOUNDS_STRETCH",
                                                                     "boundsWidth": 1280, "boundsHeight": 720}})
        obs.request("CreateSourceFilter", {"sourceName": "Bench", "filterName": "FFGL",
                                           "filterKind": "ffgl_effect_filter", "filterSettings": {"Look": look}})
        obs.request("CreateSourceFilter", {"sourceName": "Bench", "filterName": "OBS", "filterKind": "color_filter_v2",
                                           "filterSettings": {"saturation": 0.1}})
        time.sleep(2.0)  # the look's programs built
        phases = (("none", False, False), ("OBS Color Correction", True, False), ("FFGL Effect", False, True))
        times = {name: [] for name, _, _ in phases}
        for r in range(rounds):
            for name, colour, ours in phases:
                for filter_name, enabled in (("OBS", colour), ("FFGL", ours)):
                    obs.request("SetSourceFilterEnabled", {"sourceName": "Bench", "filterName": filter_name,
                                                           "filterEnabled": enabled})
                time.sleep(SETTLE)
                times[name].append(median_reading(obs))
            print("round %d: " % (r + 1) + ", ".join("%s %.2f ms" % (n, times[n][-1]) for n, _, _ in phases),
                  flush=True)
        stats = obs.request("GetStats")
        print("OBS %s, 1280x720 at 30 fps, look %s, %d rounds" % (obs.request("GetVersion")["obsVersion"], look, rounds))
        med = {n: statistics.median(v) for n, v in times.items()}
        print("average frame render time, medians: " + ", ".join("%s %.2f ms" % (n, med[n]) for n, _, _ in phases))
        print("FFGL Effect adds %.2f ms to the scene, %.2f ms more than OBS's own Color Correction filter"
              % (med["FFGL Effect"] - med["none"], med["FFGL Effect"] - med["OBS Color Correction"]))
        print("frames skipped by the renderer: %d of %d" % (stats["renderSkippedFrames"], stats["renderTotalFrames"]))
    finally:
        obs.close()


if __name__ == "__main__":
    main()
