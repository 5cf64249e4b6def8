#pragma once
// What the fuzz targets check with. A broken rule stops the program at once and names the
// rule; libFuzzer reports that as a crash and keeps the input, and the corpus replay of
// the ordinary builds fails the test.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(rule) ((rule) ? static_cast<void>(0) : FuzzRuleBroken(#rule, __FILE__, __LINE__))

[[noreturn]] inline void FuzzRuleBroken(const char* strRule, const char* strFile, int iLine)
{
    fprintf(stderr, "%s:%d: rule broken: %s\n", strFile, iLine, strRule);
    abort();
}
