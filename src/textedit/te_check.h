// The failure report of the structures' checkers: each checker answers false
// with its first fault described in a caller's buffer.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Writes the fault (printf-style) into why[0 .. n) when a buffer is given, and
// answers false, so that a checker can `return te_check_fail(...)`.
inline bool te_check_failv(char* why, size_t n, const char* fmt, va_list ap) {
    if (why && n) vsnprintf(why, n, fmt, ap);
    return false;
}

__attribute__((format(printf, 3, 4))) inline bool te_check_fail(char* why, size_t n, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    te_check_failv(why, n, fmt, ap);
    va_end(ap);
    return false;
}
