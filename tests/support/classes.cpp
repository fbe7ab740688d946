#include "support/classes.h"

#include "mredact.h"

void te_test_register_classes() {
    mObjectClassConstructor(&gmObjectClass);
    // To complete as the units land, each in its place in this order:
    //  - the widget base (its unit needs the host window system to link):
    //      mControlClassConstructor(&te_root_of(gmControlClass));
    mCommArborNodeClassConstructor(&te_root_of(gmCommArborNodeClass));
    mCommArborClassConstructor(&te_root_of(gmCommArborClass));
    mCommArborLeafIteratorClassConstructor(&te_root_of(gmCommArborLeafIteratorClass));
    mTextBufferClassConstructor(&te_root_of(gmTextBufferClass));
    mTextIteratorClassConstructor(&te_root_of(gmTextIteratorClass));
    //  - the layout and the layout node:
    //      mTextLayoutClassConstructor(&te_root_of(gmTextLayoutClass));
    //      mTextLayoutNodeClassConstructor(&te_root_of(gmTextLayoutNodeClass));
    mTextRenderClassConstructor(&te_root_of(gmTextRenderClass));
    //  - the editor (its unit needs the layout's and the widget base's tables):
    //      mRedactorClassConstructor(&te_root_of(gmRedactorClass));
}
