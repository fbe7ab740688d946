// Pixel-identity checks for the editor control (its host: editor_fixture.h).
//
// The control repaints after a change only what it must: it moves the pixels
// that stay valid with ScrollWindow and invalidates the rest. The check
// proves that economy right: after a step, the pending paints are delivered
// and the top-level surface is snapshot; then the whole control is
// invalidated and repainted, and the surface is snapshot again. The two
// snapshots must be identical pixel for pixel. On a mismatch both snapshots
// are written as PNG (into $TE_BINARY_DIR/pixel-identity, else the temporary
// directory) and the failure names the bounding box of the differing pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "tolvik/tvkbackend.h"

struct TeSnapshot {
    int width = 0;
    int height = 0;
    std::vector<gal_pixel> pixels;  // row after row, 0x00RRGGBB
};

// A copy of a top-level window's surface as it stands (no paint delivered).
TeSnapshot te_snapshot(HWND top);
// Writes a snapshot as an 8-bit RGB PNG; false when the file cannot be made.
bool te_write_png(const TeSnapshot& shot, const std::string& path);
// Bounding box of the pixels that differ (empty when none, or the whole of
// the larger one when the sizes differ).
RECT te_diff_box(const TeSnapshot& a, const TeSnapshot& b);
// Where failure images go.
std::string te_artifact_dir();

// Two snapshots alike, or a failure naming `what` and the bounding box of the
// differing pixels, with both written as PNG (label-name_a.png, label-name_b.png).
::testing::AssertionResult te_same_snapshots(const TeSnapshot& a, const TeSnapshot& b, const std::string& label,
                                             const char* name_a, const char* name_b, const char* what);

// The check described above. `label` names the step in messages and files.
::testing::AssertionResult te_pixel_identity(HWND top, HWND control, const std::string& label);
