// The program around the runner: arguments, reading the script, running it.
#include <fstream>
#include <iostream>
#include <sstream>

#include "run_internal.h"

// Turns program arguments into a script text and a set of options, then runs that text in a
// Session that lives for one call. te_run_main reads the whole script into memory before it calls
// this overload, and the overload taking a png_dir lands here too. The session's exit status goes
// back unchanged; bad arguments end in TE_RUN_BAD_SCRIPT and a script file that does not open in
// TE_RUN_FAILED.
int te_run_script(const std::string& script, std::ostream& out, std::ostream& err, const TeRunOptions& options) {
    terun::Session s(out, err, options);
    return s.run(script);
}

int te_run_script(const std::string& script, std::ostream& out, std::ostream& err, const std::string& png_dir) {
    TeRunOptions options;
    options.png_dir = png_dir;
    return te_run_script(script, out, err, options);
}

static int usage(std::ostream& err) {
    err << "usage: textedit-run [--png-dir DIR] SCRIPT   (SCRIPT - reads standard input)\n";
    return TE_RUN_BAD_SCRIPT;
}

int te_run_main(int argc, char** argv, std::ostream& out, std::ostream& err) {
    TeRunOptions options;
    std::string script_path;
    bool have_script = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--png-dir") {
            if (i + 1 >= argc) return usage(err);
            // ++i consumes the directory, so the loop does not take it for the script.
            options.png_dir = argv[++i];
        } else if (a.rfind("--png-dir=", 0) == 0) {
            // The option with its equals sign is 10 characters long: "--png-dir=shots" gives
            // "shots".
            options.png_dir = a.substr(10);
        } else if (!have_script && (a == "-" || a.empty() || a[0] != '-')) {
            script_path = a;
            have_script = true;
        } else {
            return usage(err);
        }
    }
    if (!have_script) return usage(err);
    std::stringstream text;
    if (script_path == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(script_path, std::ios::binary);
        if (!in) {
            err << "error: cannot read " << script_path << "\n";
            return TE_RUN_FAILED;
        }
        text << in.rdbuf();
    }
    return te_run_script(text.str(), out, err, options);
}
