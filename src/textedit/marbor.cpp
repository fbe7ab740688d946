// Placeholder: the tree's class tables exist; its operations land with the tree.
#include "marbor.h"

#include <cstdio>

mCommArborNodeClass gmCommArborNodeClass = te_class_table<mCommArborNodeClass>(mCommArborNodeClassConstructor);
mCommArborClass gmCommArborClass = te_class_table<mCommArborClass>(mCommArborClassConstructor);
mCommArborLeafIteratorClass gmCommArborLeafIteratorClass =
    te_class_table<mCommArborLeafIteratorClass>(mCommArborLeafIteratorClassConstructor);

mObjectClass* mCommArborNodeClassConstructor(mObjectClass* t) { return gmObjectClass.classConstructor(t); }
mObjectClass* mCommArborClassConstructor(mObjectClass* t) { return gmObjectClass.classConstructor(t); }
mObjectClass* mCommArborLeafIteratorClassConstructor(mObjectClass* t) { return gmObjectClass.classConstructor(t); }
void mCommArborNode_recompute(mCommArborNode*, mCommArborNode*) {}
void mCommArborNode_changeKey(mCommArborNode*, void*, int) {}
bool marbor_validate(const mCommArbor*, marbor_node_check, void*, char* why, size_t n) {
    if (why && n) snprintf(why, n, "tree not built yet");
    return false;
}
