// textedit-run: runs a script of messages against controls that live in one
// headless top-level window, and prints a transcript of what they answer,
// what they notify and what their editor objects hold, plus PNG screenshots.
// The script format is described in docs/textedit-run.md.
//
// The runner never trusts a script: every number is range-checked, every
// buffer it hands a control is bounded and as large as the sizes sent with
// it, and anything it cannot run safely is a script error (status 2), never
// undefined behaviour.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct TeRunOptions {
    // Screenshots of `png FILE` go into this directory when it is not empty
    // (FILE must then be a plain file name); otherwise FILE is a path.
    std::string png_dir;
    // Window classes whose second additional-data word holds an mRedactor,
    // besides "textedit", "mledit" and "medit" (used by tests).
    std::vector<std::string> extra_editor_classes;
};

// Exit statuses.
enum {
    TE_RUN_OK = 0,
    TE_RUN_FAILED = 1,      // the script was fine but something outside it failed (a file)
    TE_RUN_BAD_SCRIPT = 2,  // an unknown command or a malformed argument
};

// Runs `script` (its whole text). The transcript goes to `out`, errors
// ("error: line N: why") to `err`. Returns the exit status.
int te_run_script(const std::string& script, std::ostream& out, std::ostream& err, const TeRunOptions& options);
int te_run_script(const std::string& script, std::ostream& out, std::ostream& err, const std::string& png_dir);

// The whole program: `textedit-run [--png-dir DIR] SCRIPT` (SCRIPT "-" is
// standard input).
int te_run_main(int argc, char** argv, std::ostream& out, std::ostream& err);
