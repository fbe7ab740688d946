// The comparison's harness for GTK 3's GtkTextView in a scrolled window (an X
// display is needed). The view lays out in idle steps: a load or a keystroke
// counts until the main loop has nothing left to do. Wrapping: GTK_WRAP_CHAR.
#include <gtk/gtk.h>

#include "peer_harness.h"

namespace {

// Set by create and used by the other callbacks. The buffer is borrowed from the view without a
// reference of its own, so destroying the window ends the use of all three.
GtkWidget* g_win = nullptr;
GtkWidget* g_view = nullptr;
GtkTextBuffer* g_buf = nullptr;

// FALSE keeps each iteration from blocking, so the loop returns as soon as no event or idle work
// is ready.
void settle() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(nullptr, nullptr);
    GtkCssProvider* css = gtk_css_provider_new();
    // With 12 px this gives: textview { font: 12px "DejaVu Sans Mono"; }. The inner quotes hold
    // the family name together across its spaces.
    std::string rule = "textview { font: " + std::to_string(peer::kFontPx) + "px \"" + peer::kFont + "\"; }";
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    // Attached to the screen, not to a widget, so one call styles every view that create makes
    // later; it needs the display that gtk_init opened.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    peer::Ops ops;
    ops.create = [](bool wrap) {
        g_win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(g_win), peer::kWidth, peer::kHeight);
        GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        g_view = gtk_text_view_new();
        if (wrap) gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(g_view), GTK_WRAP_CHAR);
        g_buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(g_view));
        gtk_container_add(GTK_CONTAINER(scrolled), g_view);
        gtk_container_add(GTK_CONTAINER(g_win), scrolled);
        gtk_widget_show_all(g_win);
        settle();
    };
    ops.load = [](const std::string& text) {
        gtk_text_buffer_set_text(g_buf, text.c_str(), (int)text.size());
        settle();
    };
    ops.destroy = [] {
        // Destroying the toplevel takes the scrolled window and the view inside it along.
        gtk_widget_destroy(g_win);
        settle();
    };
    ops.caret_at = [](long long pos) {
        GtkTextIter it;
        // GTK offsets count characters, while the harness takes its positions from byte indexes of
        // the text; the two agree only where each character is one byte.
        gtk_text_buffer_get_iter_at_offset(g_buf, &it, (int)pos);
        gtk_text_buffer_place_cursor(g_buf, &it);
        // Placing the cursor doesn't scroll, so without this the keystroke timed next could fall
        // outside the visible part and cost no paint.
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(g_view), gtk_text_buffer_get_insert(g_buf));
        settle();
    };
    ops.type = [] {
        gtk_text_buffer_insert_at_cursor(g_buf, "x", 1);
        settle();
    };
    ops.untype = [] {
        GtkTextIter end;
        // The iterator is fetched afresh because the insertion in type invalidated earlier ones;
        // backspace then removes what precedes the cursor, here the "x".
        gtk_text_buffer_get_iter_at_mark(g_buf, &end, gtk_text_buffer_get_insert(g_buf));
        gtk_text_buffer_backspace(g_buf, &end, FALSE, TRUE);
        settle();
    };
    ops.para_of = [](long long pos) {
        GtkTextIter it;
        gtk_text_buffer_get_iter_at_offset(g_buf, &it, (int)pos);
        return (long long)gtk_text_iter_get_line(&it);
    };
    ops.pos_of = [](long long para) {
        GtkTextIter it;
        gtk_text_buffer_get_iter_at_line(g_buf, &it, (int)para);
        return (long long)gtk_text_iter_get_offset(&it);
    };
    return peer::run(argc, argv, ops);
}
