// The comparison's harness for FLTK 1.3's Fl_Text_Editor (an X display is
// needed). Wrapping: WRAP_AT_BOUNDS (at the last word that fits).
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>

#include "peer_harness.h"

namespace {

// These three pointers are the state that the callbacks in main share: create fills them, destroy
// leaves them dangling, so nothing else may use them until the next create.
Fl_Double_Window* g_win = nullptr;
Fl_Text_Editor* g_ed = nullptr;
Fl_Text_Buffer* g_buf = nullptr;

// Handles pending events, then draws whatever is still damaged, so that a timed step includes its
// paint.
void settle() {
    Fl::check();
    Fl::flush();
}

}  // namespace

int main(int argc, char** argv) {
    Fl::set_font(FL_FREE_FONT, peer::kFont);
    peer::Ops ops;
    ops.create = [](bool wrap) {
        g_win = new Fl_Double_Window(peer::kWidth, peer::kHeight);
        g_buf = new Fl_Text_Buffer();
        g_ed = new Fl_Text_Editor(0, 0, peer::kWidth, peer::kHeight);
        g_ed->buffer(g_buf);
        g_ed->textfont(FL_FREE_FONT);
        g_ed->textsize(peer::kFontPx);
        if (wrap) g_ed->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
        // Closes the group that constructing the window opened; widgets made later would otherwise
        // become its children.
        g_win->end();
        g_win->show();
        settle();
    };
    ops.load = [](const std::string& text) {
        g_buf->text(text.c_str());
        settle();
    };
    ops.destroy = [] {
        g_win->hide();
        // The window goes before the buffer because the editor's destructor still unhooks its
        // callbacks from the buffer, which it doesn't own.
        delete g_win;  // deletes the editor
        delete g_buf;
        settle();
    };
    ops.caret_at = [](long long pos) {
        g_ed->insert_position((int)pos);
        g_ed->show_insert_position();
        settle();
    };
    ops.type = [] {
        g_ed->insert("x");
        settle();
    };
    ops.untype = [] {
        int p = g_ed->insert_position();
        g_buf->remove(p - 1, p);
        settle();
    };
    ops.para_of = [](long long pos) { return (long long)g_buf->count_lines(0, (int)pos); };
    ops.pos_of = [](long long para) { return (long long)g_buf->skip_lines(0, (int)para); };
    return peer::run(argc, argv, ops);
}
