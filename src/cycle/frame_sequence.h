// The analysis of one frame, written once for the window and for offline runs: the disarmed
// path (learn the background) and the armed sequence (detect, track, maintain, mark, overlay).
#pragma once

// The stages of the two paths, in order, as the optional stage hook names them.
enum class FrameStage {
    smoothing,           // split into planes and smooth them (disarmed, or learning)
    intruding_pixels,    // armed: smooth and compare with the background, one pass
    masses,              // label and merge
    geometry,            // geometric data and size and density filter
    tracking,            // follow from the previous frame and archive
    background,          // replace (disarmed: copy) the background; adapting is in the pass
    latest_image,        // the caller's latest-image write
    marking_and_overlay, // blue insensitive pixels, tracking overlay
};
constexpr int frame_stage_count = 8;

// When set, called right after each stage of either path with the stage just finished, so an
// offline run can time the stages of the very functions the window runs. Unset by default.
extern void (*frame_stage_done)(FrameStage stage);

// Disarmed: split, smooth, background = smoothed picture, mark the insensitive pixels.
void analyse_disarmed_frame();

// Armed: the whole sequence in order. `write_latest_image` runs after the background step and
// before the marking, while the frame buffer still holds the picture as captured. A frame with
// no background of its own size (none learnt since start, or the picture size changed) learns
// the background as a disarmed frame does, empties the tracking archive and has no masses.
void analyse_armed_frame(void (*write_latest_image)());
