// The decode-and-check functions of the fuzz harnesses. Each turns one input
// into a run against the real control and answers what went wrong, or an
// empty string when every check held. The libFuzzer programs
// (fuzz/fuzz_*.cpp) abort on a non-empty answer; the corpus replay test
// (tests/test_fuzz_replay.cpp) runs every committed input through the same
// functions in the ordinary builds, without libFuzzer.
//
// Crashes, leaks and undefined behaviour are left to the sanitizers of the
// build; the functions check what the sanitizers cannot see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Registers the classes and makes every font the harnesses use, so that the
// font libraries' caches (kept for the whole process) are filled before the
// first input is run and measured for leaks.
void te_fuzz_init();

// fuzz_messages: the input is decoded into a control of fuzzed class, style,
// size, font and caption and a sequence of edit-control messages, host
// messages, property calls, clipboard contents, resizes and font changes,
// with argument values drawn to hit boundaries and pointers to real buffers
// of fuzzed sizes. After each step the editor (its text buffer, its layout
// with the tree, its cursor and its own values: texteditor_check) and the
// host are checked from scratch; after the sequence a fresh
// layout of the same text with the same metrics must equal the incremental
// one, and the cursor and selection fields must match it.
std::string te_fuzz_messages_one(const uint8_t* data, size_t size);

// fuzz_run: the input is a textedit-run script (lines that write PNG files
// are dropped); it runs with its transcript discarded, and the host must be
// consistent afterwards.
std::string te_fuzz_run_one(const uint8_t* data, size_t size);
