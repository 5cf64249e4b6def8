#pragma once
// Small pieces of JNI glue that every native of the printer library uses.

#include <jni.h>

#include <string>

namespace JniSupport
{
// Throws a new java/lang/Exception; the message is made valid modified UTF-8 first.
void ThrowException(JNIEnv* env, const char* strMessage);

// Throws a new java/lang/NullPointerException for a null argument from Java.
void ThrowNullPointerException(JNIEnv* env, const char* strMessage);

// Copies a Java string's characters (modified UTF-8) into strOut and gives them back to
// the VM at once. False, with strOut empty, for a null string or when the VM cannot hand
// the characters out.
bool CopyString(JNIEnv* env, jstring jString, std::string& strOut);

// Java booleans count as true only when their value is exactly 1.
inline bool IsTrue(jboolean b) { return b == 1; }
}  // namespace JniSupport
