// Turns the C++ examples of docs/messages.md into a translation unit, so that
// the build compiles every one and a test runs them on a live control:
//   gen_message_examples docs/messages.md OUT.cpp
// Examples are the last cell of a table row when that cell is one code span,
// and the ```cpp blocks. One that starts with "case " is a case of a window
// procedure (doc_message_examples_proc); every other one is a statement run
// in order by doc_message_examples(e), each followed by a check.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string literal(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// The last cell of a table row, when it is a single code span.
bool example_cell(const std::string& line, std::string* code) {
    if (line.rfind("| ", 0) != 0 || line.size() < 4 || line.compare(line.size() - 2, 2, " |") != 0) return false;
    std::string body = line.substr(0, line.size() - 2);
    size_t bar = body.rfind(" | ");
    if (bar == std::string::npos) return false;
    std::string cell = body.substr(bar + 3);
    if (cell.size() < 3 || cell.front() != '`' || cell.back() != '`') return false;
    cell = cell.substr(1, cell.size() - 2);
    if (cell.find('`') != std::string::npos) return false;
    *code = cell;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gen_message_examples MESSAGES.md OUT.cpp\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::string> statements, cases;
    std::string line, code;
    while (std::getline(in, line)) {
        if (line == "```cpp") {
            code.clear();
            while (std::getline(in, line) && line != "```") code += line + "\n";
        } else if (!example_cell(line, &code)) {
            continue;
        }
        (code.rfind("case ", 0) == 0 ? cases : statements).push_back(code);
    }
    std::ostringstream out;
    out << "// Generated from docs/messages.md by gen_message_examples.\n"
        << "#include \"message_examples.h\"\n\n"
        << "void doc_message_examples(HWND e) {\n"
        << "    HWND edit = e;\n"
        << "    char buf[64] = {};\n"
        << "    int para = 0, col = 0, line = 0;\n"
        << "    RECT m{}, r{};\n"
        << "    LRESULT n = 0;\n";
    for (const std::string& s : statements)
        out << "    {\n        " << s << (s.back() == '\n' ? "" : ";\n") << "    }\n"
            << "    doc_example_ran(e, " << literal(s) << ");\n";
    out << "    (void)edit, (void)buf, (void)para, (void)col, (void)line, (void)m, (void)r, (void)n;\n"
        << "}\n\n"
        << "LRESULT doc_message_examples_proc(HWND hwnd, int message, WPARAM wParam, LPARAM lParam) {\n"
        << "    switch (message) {\n";
    for (const std::string& c : cases) out << "        " << c << (c.back() == '\n' ? "" : "\n");
    out << "        default:\n            break;\n    }\n"
        << "    return doc_example_next(hwnd, message, wParam, lParam);\n}\n";
    std::ofstream file(argv[2]);
    file << out.str();
    return file ? 0 : 1;
}
