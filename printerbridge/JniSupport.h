#pragma once
// Small pieces of JNI glue that every native of the printer library uses.

#include <jni.h>

#include <string>

// Every target compiles against the build machine's jni.h and jni_md.h; the Java types must
// keep Java's widths on each of them (jlong is no C long: 32 bits on i386 and ARM32).
static_assert(sizeof(jbyte) == 1 && static_cast<jbyte>(-1) < 0, "jbyte is a signed byte");
static_assert(sizeof(jboolean) == 1, "jboolean is one byte");
static_assert(sizeof(jchar) == 2 && static_cast<jchar>(-1) > 0, "jchar is an unsigned 16-bit code unit");
static_assert(sizeof(jint) == 4, "jint is 32 bits");
static_assert(sizeof(jlong) == 8, "jlong is 64 bits");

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
