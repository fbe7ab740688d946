/*
 * Hands the tests' request straight to TextEditRegisterClasses and adds nothing.
 */
#include "support/classes.h"

#include "mredact.h"

void te_test_register_classes() { TextEditRegisterClasses(); }
