/* The machine-dependent part of jni.h for Windows builds. The JDK on the build machine has
 * only its Linux one; this folder stands in beside the JDK's own jni.h when the Windows DLL
 * is cross-compiled. */
#ifndef PRINTERBRIDGE_WINDOWS_JNI_MD_H
#define PRINTERBRIDGE_WINDOWS_JNI_MD_H

/* The DLL's export table is written from the Java_ symbols of its objects at link time, as
 * the Linux version script picks them, so that the x86 DLL can carry exactly the
 * standard-call decorated names a 32-bit JVM looks up. No symbol is marked for export. */
#define JNIEXPORT
#define JNIIMPORT

/* The JVM calls natives with the standard calling convention; on x86-64 there is only one. */
#define JNICALL __stdcall

/* Java's widths. int and long are both 32 bits with the same calling convention on
 * Windows; int keeps the natives' printf formats the same as on Linux. */
typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
