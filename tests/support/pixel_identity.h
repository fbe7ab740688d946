// Pixel-identity checks for the editor control, and a small host for it.
//
// The control repaints after a change only what it must: it moves the pixels
// that stay valid with ScrollWindow and invalidates the rest. The check
// proves that economy right: after a step, the pending paints are delivered
// and the top-level surface is snapshot; then the whole control is
// invalidated and repainted, and the surface is snapshot again. The two
// snapshots must be identical pixel for pixel. On a mismatch both snapshots
// are written as PNG (into $TE_BINARY_DIR/pixel-identity, else the temporary
// directory) and the failure names the bounding box of the differing pixels.
//
// TeEditorHost opens a top-level window holding one "textedit" control (the
// test font, deterministic) and gives the test its editor object, so that
// tests can change the text through the buffer's replace and read the view's
// fields.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textedit/mredact/editor_internal.h"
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

// The check described above. `label` names the step in messages and files.
::testing::AssertionResult te_pixel_identity(HWND top, HWND control, const std::string& label);

// Registers the control and the test's top-level window class (once).
void te_test_register();

struct TeEditorHost {
    HWND top = 0;
    HWND edit = 0;

    // A top-level window of the given client size with the control filling
    // it. The control's style gets HWS_CHILD | HWS_VISIBLE added.
    TeEditorHost(DWORD style, DWORD exStyle = 0, int width = 200, int height = 120);
    ~TeEditorHost();
    TeEditorHost(const TeEditorHost&) = delete;
    TeEditorHost& operator=(const TeEditorHost&) = delete;

    mRedactor* editor() const;
    mTextLayout* layout() const { return editor()->textLayout; }
    // The buffer's replace: count bytes at `at` become `text`.
    void replace(int at, int count, const std::string& text) const;
    void set_text(const std::string& text) const;  // replaces everything
    std::string text() const;
    int count() const;
    // Moves the cursor to a character index through the layout.
    void set_cursor(int text_index, bool isSel = false) const;
    // The margins as the margin property sets them, then the view update and
    // the full invalidation that follow it.
    void set_margins(RECT margins) const;
    void resize(int width, int height) const;
    // Delivers the pending paints.
    void paint() const;
    // Text extent of the layout.
    SIZE extent() const;
    RECT view_rect() const;
};

// "line 0\nline 1\n..." with each line padded by `pad` copies of 'x'.
std::string te_numbered_lines(int lines, int pad = 0);
