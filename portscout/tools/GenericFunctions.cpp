#include "tools/GenericFunctions.h"

#include <cstring>

int CGenericFunctions::StrIndexOfA(const char* str, const char* substr)
{
    const size_t len = strlen(substr);
    const size_t strLen = strlen(str);
    size_t matched = 0;
    size_t start = 0;
    for (size_t i = 0; i < strLen; ++i) {
        // matched < len here, so substr[matched] is within substr (its NUL when len is 0,
        // which no byte of str equals).
        if (str[i] == substr[matched]) {
            if (matched == 0)
                start = i;
            if (++matched == len)
                return static_cast<int>(start);
        } else {
            matched = 0;
        }
    }
    return -1;
}
