#pragma once
// A JNIEnv of our own for native unit tests that call the natives without a JVM. Only the
// JNI functions the natives use are implemented; every other slot aborts the test process
// with the slot's index, so a native that starts using a new JNI function fails loudly.
//
// Java objects are stand-ins owned by the FakeJni: strings, byte and int arrays, and thrown
// exceptions recorded with their class name and message. Like -Xcheck:jni, the fake aborts
// when a native calls FindClass or ThrowNew while an exception is pending.

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

class FakeJni
{
public:
    FakeJni();
    ~FakeJni();
    FakeJni(const FakeJni&) = delete;
    FakeJni& operator=(const FakeJni&) = delete;

    JNIEnv* env() { return &m_env; }

    // A Java string holding the given modified UTF-8 characters.
    jstring NewString(const std::string& strChars);
    // The characters of a string the native created (NewStringUTF).
    static std::string StringValue(jstring jString);

    // A Java byte array holding the given bytes.
    jbyteArray NewByteArray(const std::string& strBytes);
    // The elements of an int array the native created (NewIntArray).
    static std::vector<jint> IntArrayValues(jintArray jArray);
    // An answer of the read native as text, each element one byte; "(null)" for null.
    static std::string AnswerText(jintArray jAnswer);
    // Makes NewIntArray fail as a VM out of memory does: null, OutOfMemoryError pending.
    void FailNewIntArray(bool bFail) { m_bFailNewIntArray = bFail; }
    // Elements handed out by Get<Type>ArrayElements and not yet given back.
    int OutstandingArrayElements() const { return m_iOutstandingElements; }

    bool HasPendingException() const { return m_bPending; }
    const std::string& ExceptionClass() const { return m_strExceptionClass; }
    const std::string& ExceptionMessage() const { return m_strExceptionMessage; }
    void ClearException();
    // The pending exception as "class: message", cleared; "(none)" when none is pending.
    std::string TakeException();

    // Characters handed out by GetStringUTFChars and not yet given back.
    int OutstandingStringChars() const { return m_iOutstandingChars; }
    // Makes GetStringUTFChars fail as a VM out of memory does: null, OutOfMemoryError pending.
    void FailGetStringUTFChars(bool bFail) { m_bFailGetStringUTFChars = bFail; }

private:
    static FakeJni& Self(JNIEnv* env);

    static jclass JNICALL FindClass(JNIEnv* env, const char* name);
    static jint JNICALL ThrowNew(JNIEnv* env, jclass cls, const char* msg);
    static jboolean JNICALL ExceptionCheck(JNIEnv* env);
    static void JNICALL ExceptionClear(JNIEnv* env);
    static void JNICALL DeleteLocalRef(JNIEnv* env, jobject obj);
    static const char* JNICALL GetStringUTFChars(JNIEnv* env, jstring str, jboolean* isCopy);
    static void JNICALL ReleaseStringUTFChars(JNIEnv* env, jstring str, const char* chars);
    static jstring JNICALL NewStringUTF(JNIEnv* env, const char* utf);
    static jsize JNICALL GetArrayLength(JNIEnv* env, jarray array);
    static jbyte* JNICALL GetByteArrayElements(JNIEnv* env, jbyteArray array, jboolean* isCopy);
    static void JNICALL ReleaseByteArrayElements(JNIEnv* env, jbyteArray array, jbyte* elems, jint mode);
    static jintArray JNICALL NewIntArray(JNIEnv* env, jsize len);
    static void JNICALL SetIntArrayRegion(JNIEnv* env, jintArray array, jsize start, jsize len, const jint* buf);
    static void AbortIfPending(FakeJni& self, const char* strFunction);
    // What a VM out of memory leaves: an OutOfMemoryError pending.
    void PendOutOfMemory();

    JNINativeInterface_ m_functions;
    JNIEnv m_env;
    std::vector<std::unique_ptr<std::string>> m_objects;  // strings, byte arrays and class names
    std::vector<std::unique_ptr<std::vector<jint>>> m_intArrays;
    bool m_bFailNewIntArray = false;
    int m_iOutstandingElements = 0;
    bool m_bPending = false;
    std::string m_strExceptionClass;
    std::string m_strExceptionMessage;
    int m_iOutstandingChars = 0;
    bool m_bFailGetStringUTFChars = false;
};
