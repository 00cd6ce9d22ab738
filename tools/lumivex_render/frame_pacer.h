// Pacing of clip frames. The plugin moves its looks by the real time
// between two frames (its own monotonic clock) x "Speed", so a clip shows
// them at their real speed only if the frames reach the plugin 1/fps
// apart. The pacer holds each frame back until 1/fps after the previous
// one; a frame that comes later anyway (decoding, drawing and encoding took
// longer, as on a software GL driver) gets Speed scaled down by
// (1/fps) / its real step, so it too moves the look by exactly Speed/fps.
// The plugin limits a step to 0.25 s, which the scaling takes into account.
#pragma once

namespace renderer {

class FramePacer {
public:
    FramePacer(double fps, float speed, float maxSpeed) : fps(fps), speed(speed), maxSpeed(maxSpeed) {}

    // Earliest clock reading (seconds) at which the next frame may go to the
    // plugin, given when the previous one went.
    double earliestStart(double previousStart) const { return previousStart + 1.0 / fps; }

    // Speed for a frame that goes `elapsed` seconds after the previous one.
    float speedFor(double elapsed) const;

    // The musical bar phase at output time `seconds`, starting from `phase0`.
    static double barPhaseAt(double phase0, double bpm, double seconds);

private:
    double fps;
    float speed;
    float maxSpeed;
};

}  // namespace renderer
