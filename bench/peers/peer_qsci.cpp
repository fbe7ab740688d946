// The comparison's harness for QScintilla 2 (Qt 5) (an X display is needed).
// A load or a keystroke counts until Qt has processed its events and
// repainted the view. Wrapping: WrapCharacter.
#include <QApplication>
#include <QFont>
#include <Qsci/qsciscintilla.h>

#include <memory>

#include "peer_harness.h"

namespace {

// Qt widgets need a living QApplication, and app is local to main while this pointer is global, so
// destroy has to empty it before main returns.
std::unique_ptr<QsciScintilla> g_ed;

// repaint() draws at once, where update() would just queue a paint. The first pass delivers events
// already waiting, such as the show or resize; the second takes what the painting itself posted.
void settle() {
    QApplication::processEvents();
    g_ed->viewport()->repaint();
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    // QApplication keeps a reference to this count, so it must outlive app; the value 1 hides the
    // harness's own arguments from Qt.
    int qargc = 1;
    QApplication app(qargc, argv);
    peer::Ops ops;
    ops.create = [](bool wrap) {
        g_ed = std::make_unique<QsciScintilla>();
        QFont font(peer::kFont);
        font.setPixelSize(peer::kFontPx);
        g_ed->setFont(font);
        g_ed->setUtf8(true);
        if (wrap) g_ed->setWrapMode(QsciScintilla::WrapCharacter);
        g_ed->resize(peer::kWidth, peer::kHeight);
        g_ed->show();
        settle();
    };
    ops.load = [](const std::string& text) {
        g_ed->setText(QString::fromUtf8(text.data(), (int)text.size()));
        settle();
    };
    ops.destroy = [] {
        g_ed.reset();
        QApplication::processEvents();
    };
    ops.caret_at = [](long long pos) {
        g_ed->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, (unsigned long)pos);
        settle();
    };
    ops.type = [] {
        // The 1 is the byte count. SCI_ADDTEXT leaves the caret behind the new text, which is why
        // SCI_DELETEBACK in untype removes this x.
        g_ed->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "x");
        settle();
    };
    ops.untype = [] {
        g_ed->SendScintilla(QsciScintillaBase::SCI_DELETEBACK);
        settle();
    };
    ops.para_of = [](long long pos) {
        return (long long)g_ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, (unsigned long)pos);
    };
    ops.pos_of = [](long long para) {
        return (long long)g_ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)para);
    };
    return peer::run(argc, argv, ops);
}
