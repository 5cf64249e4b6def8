#pragma once
// The discovery library's text helpers. Comparing, link reading and line reading behave
// exactly as in the printer library, so they are that library's code, not a copy of it.

#include "printerbridge/CGenericFunctions.h"

class CGenericFunctions : public GenericFunctions
{
public:
    // Index in str where substr begins, or -1; byte-wise and case-sensitive. A mismatch
    // drops a partial match without trying the mismatching byte as a new start, so "ab"
    // is not found in "aab", and an answer tag right behind a "<" goes unseen. An empty
    // substr is never found.
    static int StrIndexOfA(const char* str, const char* substr);
};
