#pragma once
// Small pieces of JNI glue that every native of the printer library uses, and the one way a
// native fails: an exception for Java, framed in the log by the native's lines.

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
// Copies a Java string's characters (modified UTF-8) into strOut and gives them back to
// the VM at once. False, with strOut empty, for a null string or when the VM cannot hand
// the characters out.
bool CopyString(JNIEnv* env, jstring jString, std::string& strOut);

// Java booleans count as true only when their value is exactly 1.
inline bool IsTrue(jboolean b) { return b == 1; }

// A native's failure, in one line at its site: logs strLogged under the native's name
// (nothing when it is null), throws a new java/lang/Exception with the message (made valid
// modified UTF-8 first) and logs "Exit For Exception". The native then returns its neutral
// value.
void FailNative(JNIEnv* env, const char* strNative, const char* strLogged, const char* strMessage);

// As FailNative for a null argument from Java: throws a NullPointerException.
void FailNullArgument(JNIEnv* env, const char* strNative, const char* strLogged, const char* strMessage);

// The characters of a String argument that must not be null. False after FailNullArgument
// with strNullLogged and strNullMessage for a null one, or, when the VM could not hand the
// characters out (its OutOfMemoryError then pending), after logging "Exit For Exception".
bool TakeStringArgument(JNIEnv* env, const char* strNative, jstring jString, const char* strNullLogged,
                        const char* strNullMessage, std::string& strOut);

// As TakeStringArgument, the copy upper-cased: the natives take serial numbers and host
// names so.
bool TakeUpperCasedArgument(JNIEnv* env, const char* strNative, jstring jString, const char* strNullLogged,
                            const char* strNullMessage, std::string& strOut);

// How a native that looks a USB printer up by its serial number starts: logs "Begin", then
// takes the serial number upper-cased, as the printers' own are compared. False as
// TakeUpperCasedArgument, "Serial number is null" for a null one.
bool BeginWithSerialNumber(JNIEnv* env, const char* strNative, jstring jSerial, std::string& strSerial);
}  // namespace JniSupport
