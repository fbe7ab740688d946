// The control's outer shell: registration of the three class names, the
// control procedure that owns the editor object of each window and answers
// the edit-control messages, and the editor's own window procedure for the
// host messages only the editor knows.
#include "editor_internal.h"

// Fills the class tables by running one constructor per class. The order matters:
// mRedactorClassConstructor calls the constructor held in gmControlClass and overrides entries of
// the result, so the control's table has to be filled before the editor's.
void TextEditRegisterClasses(void) {
    mObjectClassConstructor(&gmObjectClass);
    mControlClassConstructor(&te_root_of(gmControlClass));
    mCommArborNodeClassConstructor(&te_root_of(gmCommArborNodeClass));
    mCommArborClassConstructor(&te_root_of(gmCommArborClass));
    mCommArborLeafIteratorClassConstructor(&te_root_of(gmCommArborLeafIteratorClass));
    mTextBufferClassConstructor(&te_root_of(gmTextBufferClass));
    mTextIteratorClassConstructor(&te_root_of(gmTextIteratorClass));
    mTextLayoutClassConstructor(&te_root_of(gmTextLayoutClass));
    mTextLayoutNodeClassConstructor(&te_root_of(gmTextLayoutNodeClass));
    mTextLayoutInnerNodeClassConstructor(&te_root_of(gmTextLayoutInnerNodeClass));
    mTextRenderClassConstructor(&te_root_of(gmTextRenderClass));
    mRedactorClassConstructor(&te_root_of(gmRedactorClass));
}

// Registers one procedure under three names. The same WNDCLASS is reused and only spClassName
// changes between the calls, so the three kinds of window behave alike. The first refused name
// ends the work with FALSE; names accepted before it stay registered.
BOOL RegisterTextEditControl(void) {
    WNDCLASS wc{};
    wc.spClassName = "textedit";
    wc.opMask = 0;
    wc.dwStyle = 0;
    wc.dwExStyle = 0;
    wc.hCursor = GetSystemCursor(1);
    wc.iBkColor = GetWindowElementPixelEx(0, HDC_NONE, HWE_BACK_WINDOW);
    wc.WinProc = mRedactCtrlProc;
    wc.dwAddData = 0;

    // The tables come before the names: once a name is registered a window can be created, and
    // HM_CREATE then builds an object from gmRedactorClass.
    TextEditRegisterClasses();

    if (AddNewControlClass(&wc) != 0) return FALSE;
    wc.spClassName = "mledit";
    if (AddNewControlClass(&wc) != 0) return FALSE;
    wc.spClassName = "medit";
    return AddNewControlClass(&wc) == 0 ? TRUE : FALSE;
}

// The window's second additional data slot holds its editor. It is null until HM_CREATE has stored
// the object and again after HM_DESTROY, so callers have to check.
static mRedactor* editor_of(HWND hwnd) { return reinterpret_cast<mRedactor*>(GetWindowAdditionalData2(hwnd)); }

static const mRedactorClass* rk(mRedactor* e) { return klass(e); }
static mControl* ctl(mRedactor* e) { return &e->base; }

// The edit-control messages. Answers through *result and returns true when
// `message` is one of them.
static bool edit_control_message(mRedactor* e, HWND hwnd, int message, WPARAM wParam, LPARAM lParam,
                                 LRESULT* result) {
    // Calls go through the object's own class table, c for the editor's methods and cc for the
    // part inherited from the control, so an entry overridden in the table takes effect here too.
    const mRedactorClass* c = rk(e);
    const mControlClass* cc = &c->base;
    // The same two parameters seen as a buffer or as places for numbers. Which view is valid
    // depends on the message, so use one only inside the case it belongs to.
    char* lbuf = reinterpret_cast<char*>(lParam);
    int* wint = reinterpret_cast<int*>(wParam);
    int* lint = reinterpret_cast<int*>(lParam);
    switch (message) {
        case TEM_GETSELTEXT:
            *result = c->getSel(e, lbuf, (int)wParam);
            return true;
        case TEM_SETSELPOS:
            *result = c->setCaretPosByPara(e, (unsigned)wParam, (unsigned)lParam, TRUE);
            return true;
        case TEM_SELECTALL:
            c->selectAll(e);
            *result = 0;
            return true;
        // The negated flag asks for the end of the selection where the caret is not drawn.
        // TEM_GETCARETPOS passes the flag as it is, so the two messages report opposite ends
        // whichever way texteditor_caret_end answers.
        case TEM_GETSELPOS:
            *result = c->getCaretPosByPara(e, wint, lint, nullptr, !texteditor_caret_end(e));
            return true;
        // The clipboard messages replay the key press, so they share the code of Ctrl+V, Ctrl+C
        // and Ctrl+X. Pasting into a read-only control stops here with 0, before the key handler
        // runs.
        case TEM_PASTE:
            *result = (GetWindowStyle(hwnd) & TES_READONLY) ? 0 : cc->onKeyDown(ctl(e), SCANCODE_V, KS_CTRL);
            return true;
        case TEM_COPY:
            *result = cc->onKeyDown(ctl(e), SCANCODE_C, KS_CTRL);
            return true;
        case TEM_CUT:
            *result = cc->onKeyDown(ctl(e), SCANCODE_X, KS_CTRL);
            return true;
        case TEM_GETCARETPOS:
            *result = c->getCaretPosByPara(e, wint, lint, nullptr, texteditor_caret_end(e));
            return true;
        case TEM_SETCARETPOS:
            *result = c->setCaretPosByPara(e, (unsigned)wParam, (unsigned)lParam, FALSE);
            return true;
        case TEM_GETLINECOUNT:
            *result = c->getLineCount(e);
            return true;
        // The constructor can leave an editor without a layout, so the pointer is tested before
        // the call; the height is then 0.
        case TEM_GETLINEHEIGHT:
            *result = e->textLayout ? TE_LCALL(e, getLineHeight, 0) : 0;
            return true;
        case TEM_INSERTTEXT:
            *result = c->insertText(e, lbuf, (int)wParam);
            return true;
        // A successful setProperty becomes 0 and a refused one -1. TEM_SETREADONLY and
        // TEM_SETMARGINS hand back the result of setProperty unchanged, so the answers don't read
        // the same way.
        case TEM_SETTEXTLIMIT:
            *result = cc->setProperty(ctl(e), VORP_TE_TEXTLIMIT, (DWORD_PTR)wParam) ? 0 : -1;
            return true;
        case 0xF0C6:
        case 0xF0C7:
            // Two numbers of the range that no message uses: they change
            // nothing and answer 0, instead of reaching the window procedure.
            *result = 0;
            return true;
        case TEM_SETREADONLY:
            *result = cc->setProperty(ctl(e), VORP_TE_READONLY, (DWORD_PTR)wParam);
            return true;
        case TEM_SETOVERWRITE:
            // Flips the mode only when the request differs from it. With the flag clear, wParam 1
            // sets it and a second 1 changes nothing; a value such as 2 is ignored by the second
            // test, whatever the mode.
            if ((wParam == 1) != ((e->flags & VOR_TEF_OVERWRITE) != 0) && wParam <= 1) {
                e->flags ^= VOR_TEF_OVERWRITE;
                // The caret's width depends on the mode, so it is measured again. This refreshes
                // caretWidth and caretHeight; the host's caret takes them over in
                // _change_caret_size.
                if (te_editor_ready(e)) _update_caret_size(e);
            }
            *result = 0;
            return true;
        case TEM_REFRESHCARET:
            // The caret goes where the caret update puts it: client coordinates,
            // scroll position and margins applied, hidden outside the view.
            if (te_editor_ready(e)) _update_caret(e, nullptr);
            *result = 0;
            return true;
        case TEM_ENABLECARET:
            // A nonzero wParam of whatever value becomes TRUE. enableCaret reports whether the
            // state changed, but the message drops that and answers 0.
            c->enableCaret(e, (BOOL)(wParam != 0));
            *result = 0;
            return true;
        case TEM_GETTEXTLIMIT:
            *result = e->hardLimit;
            return true;
        case TEM_SETMARGINS:
            *result = cc->setProperty(ctl(e), VORP_TE_MARGINRECT, (DWORD_PTR)lParam);
            return true;
        case TEM_GETMARGINS:
            // Without a rectangle to fill, the message still counts as handled and answers 0.
            if (lParam) *reinterpret_cast<RECT*>(lParam) = e->margins;
            *result = 0;
            return true;
        case TEM_SETLINECARETPOS:
            *result = c->setCaretPosByLine(e, (unsigned)wParam, (unsigned)lParam, FALSE);
            return true;
        case TEM_GETLINECARETPOS:
            *result = c->getCaretPosByLine(e, wint, lint, nullptr, texteditor_caret_end(e));
            return true;
        case TEM_SETLINESELPOS:
            *result = c->setCaretPosByLine(e, (unsigned)wParam, (unsigned)lParam, TRUE);
            return true;
        case TEM_SETTITLETEXT:
            c->setTitle(e, lbuf, (int)wParam);
            *result = 0;
            return true;
        case TEM_GETTITLETEXT:
            *result = c->getTitle(e, lbuf, (int)wParam);
            return true;
        case TEM_GETPARACOUNT:
            *result = c->getParaNum(e);
            return true;
        case TEM_GETPARALENGTH:
            *result = c->getParaLength(e, (int)wParam, nullptr);
            return true;
        case TEM_GETPARATEXT:
        case TEM_GETLINETEXT: {
            const TEXTPOSINFO* info = reinterpret_cast<const TEXTPOSINFO*>(wParam);
            // Both messages share one request structure, and the message decides whether
            // paragraph_index or line_index is read. A null request answers 0 before a field is
            // touched.
            if (!info)
                *result = 0;
            else if (message == TEM_GETPARATEXT)
                *result = c->getParaText(e, info->paragraph_index, info->start_pos, info->copy_len, info->buff);
            else
                *result = c->getLineText(e, info->line_index, info->start_pos, info->copy_len, info->buff);
            return true;
        }
        case TEM_GETLINESELPOS:
            *result = c->getCaretPosByLine(e, wint, lint, nullptr, !texteditor_caret_end(e));
            return true;
        case TEM_GETPARAMCHARLEN:
            *result = c->getParaLengthInMChar(e, (int)wParam, nullptr);
            return true;
        // Both line lengths come from getLineLength and differ only in its last flag, whereas
        // paragraphs have a separate method for each count.
        case TEM_GETLINEMCHARLEN:
            *result = c->getLineLength(e, (int)wParam, nullptr, TRUE);
            return true;
        case TEM_GETLINELENGTH:
            *result = c->getLineLength(e, (int)wParam, nullptr, FALSE);
            return true;
        case TEM_CLEARTEXT:
            *result = c->setText(e, "");
            return true;
        case TEM_GETINVALIDBKGND:
            *result = c->getInvalidBkgnd(e, reinterpret_cast<RECT*>(lParam));
            return true;
        default:
            // The extensions get the last look. Their return value decides, as for the cases
            // above, whether the message ends here or goes on to the window procedure.
            return texteditor_extension_message(e, message, wParam, lParam, result);
    }
}

// Takes a message through fixed stages: creation and destruction, the check for an editor, the
// interruption of a composition, the edit-control messages, and last the editor's window
// procedure. A message answered at one stage doesn't reach the next.
LRESULT mRedactCtrlProc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {
    if (message == HM_CREATE) {
        mRedactor* e = te_cast<mRedactor>(tvkNewObject(&gmRedactorClass, (DWORD_PTR)hwnd));
        // Without an object there is nothing to attach to the window, so creation is refused with
        // -1.
        if (!e) return -1;
        // Stored before the creation handler runs, because that handler creates the caret and
        // loads the caption; a message sent to the window meanwhile finds its editor.
        SetWindowAdditionalData2(hwnd, reinterpret_cast<DWORD_PTR>(e));
        return rk(e)->base.wndProc(ctl(e), HM_CREATE, wParam, lParam);
    }
    mRedactor* e = editor_of(hwnd);
    if (message == HM_DESTROY) {
        // Deleting runs mRedactor_destroy, which still uses the window handle for the caret, so it
        // happens while the window is being destroyed. A window whose creation failed has no
        // editor to delete.
        if (e) tvkDeleteObject(e);
        // Clears the slot so that a later message sees no editor and takes the default path below
        // instead of using the deleted object.
        SetWindowAdditionalData2(hwnd, 0);
        return 0;
    }
    // Covers messages that arrive before HM_CREATE has stored an editor or after HM_DESTROY has
    // removed it.
    if (!e) return mcontrol_default_proc(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    // Runs ahead of both handlers, so a running composition can be dealt with before an
    // edit-control message or a key reads or changes the text.
    texteditor_compose_interrupt(e, message, wParam);
    if (edit_control_message(e, hwnd, message, wParam, lParam, &result)) return result;
    return rk(e)->base.wndProc(ctl(e), message, wParam, lParam);
}

// Calls the control's table directly. Going through klass(self) would find mRedactor_wndProc again
// and recurse without end.
static LRESULT pass_on(mRedactor* self, int message, WPARAM wParam, LPARAM lParam) {
    return gmControlClass.wndProc(ctl(self), message, wParam, lParam);
}

// Some messages run an editor method and then continue to the control's own handling through
// pass_on; others are answered here completely. Keep a message in its group, since moving it adds
// or drops the control's part.
LRESULT mRedactor_wndProc(mRedactor* self, int message, WPARAM wParam, LPARAM lParam) {
    const mRedactorClass* c = rk(self);
    HWND hwnd = self->base.hwnd;
    switch (message) {
        case HM_LBUTTONDBCLK:
            c->onLButtonDBClk(self, mcontrol_mouse_x(lParam), mcontrol_mouse_y(lParam), (DWORD)wParam);
            return pass_on(self, message, wParam, lParam);
        case HM_CHAR:
            return c->onChar(self, (int)wParam, (DWORD)lParam);
        case HM_IMECOMPOSITION:
            return texteditor_compose_message(self, wParam, lParam);
        case HM_TIMER:
            // The mouse code claims the timers it knows by returning true; other timer ids
            // continue to the control.
            if (texteditor_mouse_timer(self, (int)wParam)) return 0;
            return pass_on(self, message, wParam, lParam);
        case HM_SETCURSOR:
            if (GetWindowStyle(hwnd) & HWS_DISABLED) {
                SetCursorEx(GetSystemCursor(0), FALSE);
                return 0;
            }
            return pass_on(self, message, wParam, lParam);
        case HM_SIZECHANGED:
            // lParam points to the client rectangle, and only its width and height are handed on.
            // A null pointer skips the update, and the answer is 0 either way.
            if (const RECT* rc = reinterpret_cast<const RECT*>(lParam))
                c->onCSizeChanged(self, te_extent(rc->left, rc->right), te_extent(rc->top, rc->bottom));
            return 0;
        case HM_SETFOCUS:
            c->onSetFocus(self, (HWND)wParam, lParam);
            return pass_on(self, message, wParam, lParam);
        case HM_KILLFOCUS:
            c->onKillFocus(self, (HWND)wParam, lParam);
            return pass_on(self, message, wParam, lParam);
        case HM_HSCROLL:
            c->onHScroll(self, (int)wParam, (int)lParam);
            return pass_on(self, message, wParam, lParam);
        case HM_VSCROLL:
            c->onVScroll(self, (int)wParam, (int)lParam);
            return pass_on(self, message, wParam, lParam);
        case HM_FONTCHANGED:
            c->onFontChanged(self);
            return 0;
        case HM_GETTEXTLENGTH:
            return c->getTextLen(self);
        case HM_GETTEXT:
            return c->getText(self, reinterpret_cast<char*>(lParam), (int)wParam);
        case HM_SETTEXT:
            return c->setText(self, reinterpret_cast<const char*>(lParam));
        case HM_WANTINPUT:
            // Input is refused for a read-only editor or for one with HWS_EX_NOINPUT; only when
            // both styles are absent is the answer 1.
            if (GetWindowStyle(hwnd) & TES_READONLY) return 0;
            return (GetWindowExStyle(hwnd) & HWS_EX_NOINPUT) ? 0 : 1;
        default:
            return pass_on(self, message, wParam, lParam);
    }
}
