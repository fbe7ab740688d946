// Fills the class tables of the system for tests that create objects
// directly, without registering the control.
#pragma once

// Runs every class constructor that exists, in dependency order (root, widget
// base, tree node, tree, leaf iterator, text buffer, text iterator, layout,
// layout node, render, editor). Safe to call more than once.
void te_test_register_classes();
