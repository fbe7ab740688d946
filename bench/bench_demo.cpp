// Opening a file in the demo against loading the same text through the
// script runner, on the generated `lines` documents (bench_docs.h) of 1 MB
// and 10 MB:
//
//   DemoOpen     demo_create with the document as the file to open, as
//                textedit-demo FILE does before its window shows: the three
//                controls, their fonts and texts, the title and the status
//                line; then demo_destroy
//   RunnerLoad   te_run_script of a script that makes one control shaped as
//                the demo's wrapped editor (its size, styles, font, margins
//                and title) and sends it the document with HM_SETTEXT, as
//                textedit-run does with such a script; the session ends by
//                destroying its window
//
// Both include the end of what they made, and neither reads a file: the
// document and the script are made before the timed part. Both report the
// visual lines of the wrapped editor, which must agree.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "bench_docs.h"
#include "demo.h"
#include "run.h"
#include "run_internal.h"
#include "tolvik/tvkbackend.h"

namespace {

const char kFileName[] = "bench.txt";

const std::string& document(size_t bytes) {
    static size_t made = 0;
    static std::string text;
    if (made != bytes) {
        text = bench_docs::make(bytes, bench_docs::LINES);
        made = bytes;
    }
    return text;
}

std::string mb_name(const char* what, size_t bytes) { return std::string(what) + "/" + std::to_string(bytes >> 20) + "MB"; }

void BM_DemoOpen(benchmark::State& state, size_t bytes) {
    const std::string& text = document(bytes);
    long lines = -1;
    for (auto _ : state) {
        DemoScene scene;
        if (!demo_create(&scene, &text, kFileName)) {
            state.SkipWithError("the demo's scene could not be made");
            break;
        }
        state.PauseTiming();
        bool whole = SendMessage(scene.notes, HM_GETTEXTLENGTH, 0, 0) == (LRESULT)text.size();
        lines = (long)SendMessage(scene.notes, TEM_GETLINECOUNT, 0, 0);
        state.ResumeTiming();
        demo_destroy(&scene);
        state.PauseTiming();
        tvkTestLogClear();
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the wrapped editor does not hold the whole file");
            break;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["lines"] = (double)lines;
}

// The demo's wrapped editor as a runner script: its place and size in the
// demo's window, its styles, font and margins, the title the demo gives a
// file, then the text and a line count (the last line of the transcript).
std::string runner_script(const std::string& text) {
    RECT r = demo_layout(kDemoWidth, kDemoHeight).notes;
    std::string title = std::string(kFileName) + " \xE2\x80\xBA ";
    std::ostringstream s;
    s << "create textedit x=" << r.left << " y=" << r.top << " w=" << r.right - r.left << " h=" << r.bottom - r.top
      << " style=HWS_CHILD|HWS_VISIBLE|TES_AUTOWRAP|TES_TITLE|TES_BASELINE|TES_AUTOSCROLL"
         " font=\"WenQuanYi Micro Hei\"\n"
      << "send TEM_SETMARGINS 0 rect:12,8,12,8\n"
      << "send TEM_SETTITLETEXT " << title.size() << " " << terun::quote_bytes(title) << "\n"
      << "send HM_SETTEXT 0 " << terun::quote_bytes(text) << "\n"
      << "send TEM_GETLINECOUNT\n";
    return s.str();
}

void BM_RunnerLoad(benchmark::State& state, size_t bytes) {
    const std::string& text = document(bytes);
    const std::string script = runner_script(text);
    std::string transcript;
    for (auto _ : state) {
        std::ostringstream out, err;
        int status = te_run_script(script, out, err, std::string());
        state.PauseTiming();
        transcript = out.str();
        tvkTestLogClear();
        state.ResumeTiming();
        if (status != TE_RUN_OK) {
            state.SkipWithError(("the script failed: " + err.str()).c_str());
            break;
        }
    }
    size_t last = transcript.rfind("= ");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["lines"] = last == std::string::npos ? -1.0 : atof(transcript.c_str() + last + 2);
}

int register_all() {
    for (size_t bytes : {1u << 20, 10u << 20}) {
        benchmark::RegisterBenchmark(mb_name("DemoOpen", bytes).c_str(), BM_DemoOpen, bytes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(mb_name("RunnerLoad", bytes).c_str(), BM_RunnerLoad, bytes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return 0;
}

const int g_registered = register_all();

}  // namespace
