// The editor's translation units and the routines they share.
//
// ctrlproc.cpp        registration, the control procedure, the editor's window procedure
// editor.cpp          class table, lifecycle, layout context, erasing, painting,
//                     font, size and focus handling
// editor_caret.cpp    caret size, placement and visibility
// editor_view.cpp     view geometry, scroll bars, scrolling, repainting after changes
// editor_content.cpp  text operations, limit, case copy, removal
// editor_cursor.cpp   cursor placement by character index and by content point
// editor_keys.cpp     keyboard and character input, clipboard
// editor_mouse.cpp    mouse input
// editor_title.cpp    the read-only title prefix
// editor_query.cpp    paragraph and line queries, caret by paragraph/line, setSel
// editor_props.cpp    numbered properties
// editor_decor.cpp    ruled lines under every visual line
// editor_undo.cpp     the extensions' switch, undo and redo, the save point, the last change
// editor_words.cpp    word keys, document ends, the kept column, the caret's end (extensions)
// editor_compose.cpp  the input method's composition
// te_words.cpp        word boundaries over the buffer's bytes (ICU)
// undo_history.cpp    the undo history's steps and bytes
// editor_check.cpp    the editor's checker
#pragma once

#include <climits>

#include "layout_query.h"
#include "mredact.h"
#include "te_int.h"
#include "undo_history.h"

// --- class operations (slots of mRedactorClass) ------------------------------------

void mRedactor_construct(mRedactor* self, DWORD_PTR addData);
void mRedactor_destroy(mRedactor* self);
BOOL mRedactor_setProperty(mRedactor* self, int id, DWORD_PTR value);
DWORD_PTR mRedactor_getProperty(mRedactor* self, int id);
LRESULT mRedactor_wndProc(mRedactor* self, int message, WPARAM wParam, LPARAM lParam);
BOOL mRedactor_onCreate(mRedactor* self, LPARAM lParam);
void mRedactor_onPaint(mRedactor* self, HDC hdc, const CLIPRGN* clip);
int mRedactor_onLButtonDown(mRedactor* self, int x, int y, DWORD keyFlags);
int mRedactor_onLButtonUp(mRedactor* self, int x, int y, DWORD keyFlags);
int mRedactor_onMouseMove(mRedactor* self, int x, int y, DWORD keyFlags);
int mRedactor_onKeyDown(mRedactor* self, int scancode, DWORD keyFlags);
BOOL mRedactor_onEraseBkgnd(mRedactor* self, HDC hdc, const RECT* rc);

int mRedactor_getMetrics(mRedactor* self, int type);
void mRedactor_setupDC(mRedactor* self, HDC hdc);
void mRedactor_beginSelection(mRedactor* self, HDC hdc);
void mRedactor_endSelection(mRedactor* self, HDC hdc);
HDC mRedactor_getDC(mRedactor* self);
void mRedactor_contentPosToDCPos(mRedactor* self, HDC hdc, int* x, int* y);
void mRedactor_releaseDC(mRedactor* self, HDC hdc);
void mRedactor_updateCaret(mRedactor* self);
void mRedactor_update(mRedactor* self, BOOL immediately);

int mRedactor_onChar(mRedactor* self, int character, DWORD keyFlags);
BOOL mRedactor_onFontChanged(mRedactor* self);
int mRedactor_getInvalidBkgnd(mRedactor* self, RECT* rc);
int mRedactor_onLButtonDBClk(mRedactor* self, int x, int y, DWORD keyFlags);
void mRedactor_onCSizeChanged(mRedactor* self, int width, int height);
void mRedactor_onSetFocus(mRedactor* self, HWND other, LPARAM lParam);
void mRedactor_onKillFocus(mRedactor* self, HWND other, LPARAM lParam);
void mRedactor_onHScroll(mRedactor* self, int code, int position);
void mRedactor_onVScroll(mRedactor* self, int code, int position);
int mRedactor_getParaText(mRedactor* self, int index, int start, int len, char* buffer);
int mRedactor_getLineText(mRedactor* self, int index, int start, int len, char* buffer);
int mRedactor_getParaLength(mRedactor* self, int index, int* startPos);
int mRedactor_getParaLengthInMChar(mRedactor* self, int index, int* startPos);
int mRedactor_getLineLength(mRedactor* self, int line, int* startPos, BOOL bMChar);
int mRedactor_getParaNum(mRedactor* self);
int mRedactor_setText(mRedactor* self, const char* text);
int mRedactor_insertText(mRedactor* self, const char* text, int len);
int mRedactor_getText(mRedactor* self, char* buffer, int len);
int mRedactor_getTextLen(mRedactor* self);
BOOL mRedactor_enableCaret(mRedactor* self, BOOL enable);
int mRedactor_setCaretPosByPara(mRedactor* self, unsigned index, unsigned character, BOOL isSel);
int mRedactor_getCaretPosByPara(mRedactor* self, int* index, int* character, int* height, BOOL isSel);
int mRedactor_setCaretPosByLine(mRedactor* self, unsigned index, unsigned character, BOOL isSel);
int mRedactor_getCaretPosByLine(mRedactor* self, int* index, int* character, int* height, BOOL isSel);
int mRedactor_getLineCount(mRedactor* self);
void mRedactor_selectAll(mRedactor* self);
int mRedactor_setSel(mRedactor* self, unsigned startPara, unsigned startChar, unsigned endPara, unsigned endChar);
int mRedactor_getSel(mRedactor* self, char* buffer, int len);
BOOL mRedactor_needLineDecorative(mRedactor* self);
void mRedactor_lineDecorative(mRedactor* self, int x, int y, int w, int h, int lineNo, HDC hdc);
void mRedactor_setTitle(mRedactor* self, const char* buff, int len);
int mRedactor_getTitle(mRedactor* self, char* buff, int max);

// --- shared helpers --------------------------------------------------------------------

// The editor has what every operation on the text needs.
inline bool te_editor_ready(const mRedactor* self) { return self && self->textBuffer && self->textLayout; }

// The editor's window.
inline HWND hwnd_of(const mRedactor* self) { return self->base.hwnd; }

// The selection's byte range [*begin, *end) and its length in characters.
inline int selection_of(const mRedactor* self, int* begin, int* end) {
    const mTextLayout* l = self->textLayout;
    *begin = l->cursor < l->sel_begin ? l->cursor : l->sel_begin;
    *end = l->cursor < l->sel_begin ? l->sel_begin : l->cursor;
    int d = l->text_cursor - l->text_sel_begin;
    return d < 0 ? -d : d;
}

inline const ITextBufferVTable& te_buffer_ops(mRedactor* self) { return klass(self->textBuffer)->ITextBuffer; }
inline const ITextLayoutVTable& te_layout_ops(mRedactor* self) { return klass(self->textLayout)->ITextLayout; }

// Calls a buffer or layout operation through its class table.
#define TE_BCALL(self, op, ...) (te_buffer_ops(self).op(te_obj((self)->textBuffer) __VA_OPT__(, ) __VA_ARGS__))
#define TE_LCALL(self, op, ...) (te_layout_ops(self).op(te_obj((self)->textLayout) __VA_OPT__(, ) __VA_ARGS__))
// Calls one of the editor's own layout-context operations through its class
// table, so that a subclass's override is the one that runs.
#define TE_CCALL(self, op, ...) (klass(self)->ITextLayoutContext.op(te_obj(self) __VA_OPT__(, ) __VA_ARGS__))

inline int te_buffer_count(mRedactor* self) { return TE_BCALL(self, getCount); }

// b - a, saturated to the int range (extents of rectangles an application sends).
inline int te_extent(int a, int b) { return te_sat((long long)b - a); }

// Sends a notification code to the parent (added data 0).
void texteditor_notify(mRedactor* self, int code);

// --- view (editor_view.cpp) -----------------------------------------------------------

void texteditor_get_view_rect(mRedactor* self, RECT* rc);
void texteditor_view_to_client(mRedactor* self, int* x, int* y);
void texteditor_rect_view_to_client(mRedactor* self, RECT* rc);
void texteditor_client_to_view(mRedactor* self, int* x, int* y);
void _update_content_view(mRedactor* self, BOOL bresetContent);
void _update_scrollbar(mRedactor* self);
// Before the whole text is laid out: in the automatic mode, with the
// vertical bar hidden, a wrapped text that is sure to overflow the view
// (more paragraphs than lines fit) would bring the bar in after the layout,
// narrow the view and be laid out again. The view takes the narrowed width
// at once instead (true when it did), so that the text is laid out once, as
// it ends up after the bar appears. `text` (len bytes) is the text about to
// be set; null: the text in the buffer.
bool texteditor_narrow_for_bar(mRedactor* self, const char* text, int len);
// A text with too few line returns to be sure may still overflow by its
// wrapped lines: texteditor_watch_for_bar has the layout of the whole text
// that follows stop, changing nothing, as soon as its first lines are higher
// than the view (true when the bar may come in, the watch then set);
// texteditor_stopped_for_bar ends the watch and answers whether the layout
// stopped so, the view then narrowed for the bar, to be laid out again.
bool texteditor_watch_for_bar(mRedactor* self);
bool texteditor_stopped_for_bar(mRedactor* self);
// Lays the whole text out by lay() once, at the width the view has after
// the bar comes in or not: `text` (len bytes) is the text lay() sets, null
// the text in the buffer. True when the view was narrowed for the bar.
template <class Lay>
bool texteditor_layout_whole(mRedactor* self, const char* text, int len, Lay lay) {
    if (texteditor_narrow_for_bar(self, text, len)) {
        lay();
        return true;
    }
    const bool watched = texteditor_watch_for_bar(self);
    lay();
    if (!watched || !texteditor_stopped_for_bar(self)) return false;
    lay();
    return true;
}
void _make_caret_visible(mRedactor* self, int x, int y, int width, int height);
void _update_scroll_region(mRedactor* self, int d, int p, int code, BOOL bHScroll);
void _update_content_dirty_region(mRedactor* self);
void _scroll_invalidate_window(mRedactor* self, int nx, int ny);
void _update_height_changed(mRedactor* self, int ny);
void _update_height_changed_margins(mRedactor* self);
void _update_scrolled_margins(mRedactor* self, int nx, int ny);
BOOL texteditor_must_update_bkgnd(mRedactor* self);

// --- caret (editor_caret.cpp) -----------------------------------------------------------

typedef void (*te_caret_visible_proc)(mRedactor* self, int x, int y, int width, int height);
void _update_caret(mRedactor* self, te_caret_visible_proc callback);
void _update_caret_size(mRedactor* self);
void _change_caret_size(mRedactor* self);

// --- cursor placement (editor_cursor.cpp) -----------------------------------------------

void _te_set_cursor(mRedactor* self, int pos, BOOL isSel);
void _te_set_cursor_pos(mRedactor* self, int x, int y, BOOL isSel);

// --- content (editor_content.cpp) --------------------------------------------------------

void _remove_chars(mRedactor* self, BOOL bback);
// -1 when the removal was refused for want of memory (nothing changed).
int _remove_one_char(mRedactor* self, int textPos);
void _set_cont_changed(mRedactor* self, BOOL changed);
// `text` itself, a converted copy (free it with FreeFixStr when it differs
// from `text`), or null when the copy cannot be made.
const char* texteditor_case_copy(mRedactor* self, const char* text, int len);
int texteditor_get_text_count(mRedactor* self, int start_with, BOOL bText, const char* str, int len);
int texteditor_get_validate_text_length(mRedactor* self, int start_with, BOOL start_with_is_text, const char* text,
                                        int len);
int texteditor_get_text_length(mRedactor* self, int start_with, BOOL bText, const char* str, int count,
                               int total_len);

// --- keyboard (editor_keys.cpp) ------------------------------------------------------------

int texteditor_get_text_char_size(mRedactor* self, int begin);

// --- title (editor_title.cpp) --------------------------------------------------------------

void texteditor_update_title(mRedactor* self);
void texteditor_update_title_line(mRedactor* self);
void texteditor_add_title_content(mRedactor* self, int* idx, int* offset, BOOL bLine);
// Brings the title values up to date after a change of the text or the
// layout: all of them when the characters of the title changed (its last
// character regrouped with the text after it, see editor_title.cpp), else
// its end point, which moves with the text after the title.
void texteditor_refresh_title(mRedactor* self);
// Sets the eight title values other than title_idx to -1.
void texteditor_clear_title_values(mRedactor* self);

// --- extensions and undo (editor_undo.cpp) ----------------------------------------------------

void texteditor_extensions_init(mRedactor* self);  // construction: the default undo limit
void texteditor_extensions_free(mRedactor* self);  // destruction: the history
// The buffer's replace of `count` bytes at `at` by `len` bytes of `str` (no
// string or len <= 0: none), for every change the editor makes: notes the
// last change and, with TEX_UNDO, records the change as a step of `kind`
// (te_edit_kind) or empties the history. Answers the bytes inserted, or -1
// when the change was refused (the buffer could not grow, or the layout could
// not take it): nothing changed then, and nothing was recorded.
int texteditor_replace(mRedactor* self, int kind, int at, int count, const char* str, int len);
// Undoes the last applied step, or redoes the next one; TRUE when one was applied.
BOOL texteditor_undo(mRedactor* self, bool redo);
// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y with TEX_UNDO: true when the key was one of them.
bool texteditor_undo_key(mRedactor* self, int scancode, DWORD keyFlags);
// The extensions' messages (TEM_SETEXTENSIONS .. TEM_GETLASTCHANGE): true
// with *result set when `message` is one of them.
bool texteditor_extension_message(mRedactor* self, int message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// The conversion messages (TEM_CHARFROMPARA .. TEM_CHARFROMBYTE,
// editor_convert.cpp): true with *result set when `message` is one of them.
bool texteditor_convert_message(mRedactor* self, int message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// The history against the switch, the limit and the text (te_history_check).
bool texteditor_check_history(mRedactor* self, char* why, size_t n);

// --- words and the caret's end (editor_words.cpp) ---------------------------------------------

// The word and document keys of TEX_WORDKEYS (Ctrl with Left, Right, Home,
// End, Backspace, Delete): true when the key was one of them.
bool texteditor_word_key(mRedactor* self, int scancode, DWORD keyFlags);
// The x that a vertical move of the cursor aims at: with TEX_WORDKEYS the
// kept column while nothing else moved the cursor or changed the text since
// the last vertical move, else `x` (which becomes the kept column).
int texteditor_column_x(mRedactor* self, int x);
// After a vertical move: the kept column holds for where it left the cursor.
void texteditor_column_keep(mRedactor* self);
// TRUE when the caret stands at the selection's moving end (TEX_CARETATEND):
// the isSel that the caret's position is read with.
inline BOOL texteditor_caret_end(const mRedactor* self) {
    return self && (self->extensions & TEX_CARETATEND) ? TRUE : FALSE;
}
// HM_TIMER: true when it was the drag's scroll timer (TEX_MOUSE), which
// repeats the last move while the button is held outside the view. An id
// of -1 stops that timer (the editor's destruction).
bool texteditor_mouse_timer(mRedactor* self, int id);
// The word segment (te_words_segment) that holds character `text_index`,
// as character indexes [*begin, *end); begin = end = text_index when no
// boundaries can be had.
void texteditor_word_around(mRedactor* self, int text_index, int* begin, int* end);
// The word boundaries' state, when no extension asks for words any more.
void texteditor_words_release(mRedactor* self);

// --- the input method's composition (editor_compose.cpp) ---------------------------------------

// The longest composition kept: longer ones are cut at a character.
constexpr int kTeMaxComposeBytes = 2048;

// A composition shown (mRedactor::compose).
struct te_compose {
    int len;     // bytes of text: 1 .. kTeMaxComposeBytes, none below 0x20 nor 0x7F, whole characters
    int cursor;  // byte offset of the cursor in text, at a character boundary, 0 .. len
    RECT band;   // the content rectangle last marked: left, top and bottom of its band (right unused)
    char text[kTeMaxComposeBytes];
};

// HM_IMECOMPOSITION: wParam the action (TVKCOMP_*), lParam the record.
LRESULT texteditor_compose_message(mRedactor* self, WPARAM action, LPARAM lParam);
// Before a message reaches the editor: commits a composition that the
// message's input interrupts (keys, typed characters, a press, losing the focus).
void texteditor_compose_interrupt(mRedactor* self, int message, WPARAM wParam);
// With a composition: the caret's content position inside it in *x, *y,
// its band marked for repainting; false (nothing written) without one.
bool texteditor_compose_caret(mRedactor* self, int* x, int* y);
// Draws the composition and the rest of its line (the end of painting).
void texteditor_compose_paint(mRedactor* self, HDC hdc);
void texteditor_compose_free(mRedactor* self);  // destruction
// The composition's text and cursor recomputed from its bytes.
bool texteditor_check_compose(mRedactor* self, char* why, size_t n);

// --- checking (editor_check.cpp) -------------------------------------------------------------

// Checks an editor from scratch, as far as it has a buffer and a layout: the
// buffer (textbuffer_check); the layout's lines and the cursor
// (textlayout_check, textlayout_check_cursor), or only the tree's keys while a
// relayout is pending (the lines may not match the text then); and the
// editor's own values: the title values against the buffer and the layout
// (see editor_title.cpp), the cursor and the selection outside the title, and
// the scroll offsets within the text's extent. Answers true when all holds;
// otherwise false with the first fault described in `why` (n bytes).
bool texteditor_check(mRedactor* self, char* why, size_t n);
