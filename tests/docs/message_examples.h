// What the examples of docs/messages.md, compiled by gen_message_examples,
// find around them: the control `e` (also `edit`), the id and the handler
// that the notification example names, and the checks between examples.
#pragma once

#include "mredact.h"

constexpr int ID_EDIT = 100;
void mark_document_dirty();

// Every statement example, in the page's order, on the control e.
void doc_message_examples(HWND e);
// The page's `case` examples as one window procedure; the rest of the
// messages go to doc_example_next.
LRESULT doc_message_examples_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam);

void doc_example_ran(HWND e, const char* example);
LRESULT doc_example_next(HWND hwnd, int message, WPARAM wParam, LPARAM lParam);
