// The comparison's harness for our control, made as an application makes it
// (automatic scroll bars) in the headless host; lookups by the conversion
// messages.
#include <memory>

#include "bench_host.h"
#include "peer_harness.h"

namespace {

// The callbacks capture nothing and share this one editor. It is null before create and after
// destroy, and the others dereference it unchecked, so they have to run between those two.
std::unique_ptr<bench_host::Editor> g_ed;

}  // namespace

int main(int argc, char** argv) {
    peer::Ops ops;
    ops.create = [](bool wrap) {
        g_ed = std::make_unique<bench_host::Editor>(bench_host::EditorOptions{.wrap = wrap,
                                                                              .font = peer::kFont,
                                                                              .font_size = peer::kFontPx,
                                                                              .width = peer::kWidth,
                                                                              .height = peer::kHeight,
                                                                              .bars = TES_AUTOSCROLL | HWS_VSCROLL | HWS_HSCROLL});
        // Painting inside the callback makes the first drawing part of create, not of whichever
        // callback comes next; load, caret_at, type and untype end the same way.
        g_ed->paint();
    };
    ops.load = [](const std::string& text) {
        g_ed->send(HM_SETTEXT, 0, (LPARAM)text.c_str());
        g_ed->paint();
    };
    ops.destroy = [] { g_ed.reset(); };
    ops.caret_at = [](long long pos) {
        // The offset inside the paragraph is dropped: the caret goes to index 0 of the paragraph
        // that holds pos.
        int para = (int)g_ed->send(TEM_PARAFROMCHAR, (WPARAM)pos, 0);
        g_ed->caret_to(para, 0);
        g_ed->paint();
    };
    ops.type = [] {
        g_ed->ch('x');
        g_ed->paint();
    };
    ops.untype = [] {
        // Backspace goes in as a character, so it takes back the x of type while the caret still
        // stands behind it.
        g_ed->ch('\b');
        g_ed->paint();
    };
    ops.para_of = [](long long pos) { return (long long)g_ed->send(TEM_PARAFROMCHAR, (WPARAM)pos, 0); };
    ops.pos_of = [](long long para) { return (long long)g_ed->send(TEM_CHARFROMPARA, (WPARAM)para, 0); };
    return peer::run(argc, argv, ops);
}
