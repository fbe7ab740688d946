// The text editor control as an application uses it: registration, the
// edit-control messages (TEM_*), the extension bits (TEX_*), the notification
// codes (TEN_*) sent to the parent as HM_COMMAND, the window-style bits
// (TES_*), and the records some messages take. docs/messages.md describes
// every message. The host's interface is tolvik/tolvik.h, included here.
#pragma once

#include "tolvik/tolvik.h"
#include "tolvik/version.h"

// Edit-control messages.
#define TEM_GETSELTEXT 0xF0B0
#define TEM_SETSELPOS 0xF0B1
#define TEM_SELECTALL 0xF0B2
#define TEM_GETSELPOS 0xF0B3
#define TEM_PASTE 0xF0B4
#define TEM_COPY 0xF0B5
#define TEM_CUT 0xF0B6
#define TEM_GETCARETPOS 0xF0B9
#define TEM_SETCARETPOS 0xF0BA
#define TEM_GETLINECOUNT 0xF0BC
#define TEM_GETLINEHEIGHT 0xF0BD
#define TEM_INSERTTEXT 0xF0C0
#define TEM_SETTEXTLIMIT 0xF0C5
#define TEM_SETREADONLY 0xF0CF
#define TEM_SETOVERWRITE 0xF0D3
#define TEM_REFRESHCARET 0xF0D4
#define TEM_ENABLECARET 0xF0D5
#define TEM_GETTEXTLIMIT 0xF0D6
#define TEM_SETMARGINS 0xF0D7
#define TEM_GETMARGINS 0xF0D8
#define TEM_SETLINECARETPOS 0xF0D9
#define TEM_GETLINECARETPOS 0xF0DA
#define TEM_SETLINESELPOS 0xF0DB
#define TEM_SETTITLETEXT 0xF0DC
#define TEM_GETTITLETEXT 0xF0DD
#define TEM_GETPARACOUNT 0xF0E0
#define TEM_GETPARALENGTH 0xF0E1
#define TEM_GETPARATEXT 0xF0E2
#define TEM_MUSTUPDATEBKGND 0xF0E3
#define TEM_GETLINESELPOS 0xF0E4
#define TEM_GETPARAMCHARLEN 0xF0E5
#define TEM_GETLINEMCHARLEN 0xF0E6
#define TEM_GETLINELENGTH 0xF0E7
#define TEM_GETLINETEXT 0xF0E8
#define TEM_CLEARTEXT 0xF400
#define TEM_GETINVALIDBKGND 0xF402

// Edit-control messages of the extensions (behaviours an application turns on
// with TEM_SETEXTENSIONS; docs/messages.md).
#define TEM_SETEXTENSIONS 0xF410    // wParam: mask of TEX_* bits to change, lParam: their values; previous set
#define TEM_GETEXTENSIONS 0xF411    // the current set
#define TEM_UNDO 0xF412             // TRUE when a step was undone
#define TEM_REDO 0xF413             // TRUE when a step was redone
#define TEM_CANUNDO 0xF414
#define TEM_CANREDO 0xF415
#define TEM_EMPTYUNDOBUFFER 0xF416
#define TEM_SETUNDOLIMIT 0xF417     // wParam: bytes of history kept; the previous limit
#define TEM_SETSAVEPOINT 0xF418     // the current text is the saved one
#define TEM_GETCONTCHANGED 0xF419   // TRUE when the text counts as changed (VOR_TEF_CONTCHANGED)
#define TEM_GETLASTCHANGE 0xF41A    // lParam: TECHANGEINFO* or null; the change's serial

// Conversions between positions of the editable text (counted from the end of
// the title, as the paragraph and line queries count). They move neither the
// caret nor the view; a position that does not exist answers -1.
#define TEM_CHARFROMPARA 0xF420     // wParam: paragraph, lParam: character in it; the character index
#define TEM_PARAFROMCHAR 0xF421     // wParam: character index, lParam: int* column or null; the paragraph
#define TEM_CHARFROMLINE 0xF422     // wParam: visual line, lParam: character in it; the character index
#define TEM_LINEFROMCHAR 0xF423     // wParam: character index, lParam: int* column or null; the visual line
#define TEM_BYTEFROMCHAR 0xF424     // wParam: character index; its byte offset
#define TEM_CHARFROMBYTE 0xF425     // wParam: byte offset; the index of the character holding it

// Extension bits. A new control has none set.
#define TEX_UNDO 0x0001u        // undo and redo, Ctrl+Z / Ctrl+Y, the save point
#define TEX_WORDKEYS 0x0002u    // Ctrl+arrows by words, Ctrl+Backspace/Delete, Ctrl+Home/End, kept column
#define TEX_CARETATEND 0x0004u  // the caret at the selection's moving end
#define TEX_MOUSE 0x0008u       // double click: word, triple click: paragraph, drags by them; Shift+click
#define TEX_WORDWRAP 0x0010u    // wrapped lines end at the last line-break opportunity that fits
#define TEX_CLUSTERS 0x0020u    // the caret, hit tests, removals and line breaks by grapheme cluster
// Repaints of changed text and of selection changes reach a margin beside
// them: the neighbours whose drawing a change alters too (the base a
// combining mark is drawn over, the rest of a cluster the shaper formed).
#define TEX_INKMARGIN 0x0040u
// every extension of this build
#define TEX_ALL (TEX_UNDO | TEX_WORDKEYS | TEX_CARETATEND | TEX_MOUSE | TEX_WORDWRAP | TEX_CLUSTERS | TEX_INKMARGIN)

// Notification codes sent to the parent.
#define TEN_CLICKED 0x0001
#define TEN_DBLCLK 0x0002
#define TEN_SETFOCUS 0x0100
#define TEN_KILLFOCUS 0x0200
#define TEN_CHANGE 0x0300
#define TEN_UPDATE 0x0400
#define TEN_MAXTEXT 0x0501
#define TEN_SELCHANGED 0x0603
#define TEN_CONTCHANGED 0x0604

// The control's own window-style bits.
#define TES_UPPERCASE 0x0008u
#define TES_LOWERCASE 0x0010u
#define TES_AUTOSCROLL 0x00C0u  // either bit
#define TES_NOHIDESEL 0x0100u
#define TES_READONLY 0x0800u
#define TES_BASELINE 0x1000u
#define TES_AUTOWRAP 0x2000u
#define TES_TITLE 0x4000u

// Registers the control's classes and its window class names "textedit",
// "mledit" and "medit"; call it once, before creating an editor. FALSE when a
// class name could not be registered.
#pragma GCC visibility push(default)  // exported from the shared library
BOOL RegisterTextEditControl(void);
#pragma GCC visibility pop

// The host's paragraph/line text request (wParam of TEM_GETPARATEXT / TEM_GETLINETEXT).
struct TEXTPOSINFO {
    int paragraph_index;
    int line_index;
    int start_pos;  // byte column at which copying starts
    int copy_len;   // byte column at which copying stops (not a count)
    char* buff;
};

// The last change of the text (TEM_GETLASTCHANGE). Positions count from the
// start of the editable text (the title excluded).
struct TECHANGEINFO {
    unsigned serial;     // grows by one with every change; 0: no change yet
    int start;           // byte where the change begins
    int removed;         // bytes removed there
    int inserted;        // bytes inserted there
    int start_char;      // the same in characters
    int removed_chars;
    int inserted_chars;
};
