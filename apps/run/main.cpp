// textedit-run: runs a script of messages against controls in a headless
// window and prints the transcript (see docs/textedit-run.md).
#include <iostream>

#include "run.h"

int main(int argc, char** argv) { return te_run_main(argc, argv, std::cout, std::cerr); }
