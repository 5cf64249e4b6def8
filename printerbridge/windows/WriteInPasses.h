#pragma once
// How a Windows transport's Write moves a buffer: in passes of at most the port's largest
// chunk. A pass that raises the error flag ends the write; a pass that moves nothing without
// raising it is repeated from the same position, and three such passes in a row end the
// write too. The count moved so far is the result either way.

#include <functional>

// One pass: sends at most the count given, returns what it moved and may set the flag.
using WritePass = std::function<unsigned long(const unsigned char* pBytes, unsigned long dwCount, unsigned long* dwErr)>;

unsigned long WriteInPasses(const unsigned char* pBuffer, unsigned long dwLength, unsigned long dwMaxPass,
                            unsigned long* dwErr, const WritePass& fnPass);
