#pragma once
// Texts that reach the JVM (exception messages, strings built from device answers or
// sysfs files) must be valid modified UTF-8, or NewStringUTF and ThrowNew misread them.

#include <string>

namespace ModifiedUtf8
{
// Copies the NUL-terminated text, keeping well-formed UTF-8 sequences of up to three
// bytes (the BMP) and replacing every other byte by '?'. Four-byte sequences, which
// modified UTF-8 would write as surrogate pairs, are replaced too.
std::string Sanitize(const char* strText);
}  // namespace ModifiedUtf8
