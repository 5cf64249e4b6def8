/*
 * Builds a JNI function table in which every slot aborts with its own index, then points the slots
 * the fake serves at static callbacks. reserved0 holds the FakeJni, so each callback finds its
 * object from the env it is given. Strings, classes and byte arrays are handed out as pointers to
 * owned std::string objects, and int arrays as pointers to owned vectors of jint; all of them live
 * until the fake is destroyed. A pending exception is a flag plus a class and a message, which
 * ThrowNew sets and a failed GetStringUTFChars or NewIntArray sets to an OutOfMemoryError.
 * Counters follow the copies of characters and elements that have been handed out and not yet
 * released.
 */
#include "FakeJni.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
// Counts every pointer-sized member of the table, reserved ones included, so that the traps cover
// the whole struct when it is treated as an array of void*.
constexpr size_t kSlotCount = sizeof(JNINativeInterface_) / sizeof(void*);

// Each unimplemented slot gets its own trap so that the message names the slot.
template <size_t N>
void JNICALL Trap()
{
    // N is the index in the table, so a call through slot 20 prints "slot 20".
    fprintf(stderr, "FakeJni: the native called JNI function slot %zu, which the fake does not provide\n", N);
    abort();
}

// The fold expression stores a distinct trap at each index from 0 to kSlotCount - 1.
template <size_t... I>
void FillTraps(void** pSlots, std::index_sequence<I...>)
{
    ((pSlots[I] = reinterpret_cast<void*>(&Trap<I>)), ...);
}
}  // namespace

FakeJni::FakeJni()
{
    FillTraps(reinterpret_cast<void**>(&m_functions), std::make_index_sequence<kSlotCount>());
    // Set after the traps so that it keeps this; Self reads it back through env->functions.
    m_functions.reserved0 = this;
    m_functions.FindClass = &FindClass;
    m_functions.ThrowNew = &ThrowNew;
    m_functions.ExceptionCheck = &ExceptionCheck;
    m_functions.ExceptionClear = &ExceptionClear;
    m_functions.DeleteLocalRef = &DeleteLocalRef;
    m_functions.GetStringUTFChars = &GetStringUTFChars;
    m_functions.ReleaseStringUTFChars = &ReleaseStringUTFChars;
    m_functions.NewStringUTF = &NewStringUTF;
    m_functions.GetArrayLength = &GetArrayLength;
    m_functions.GetByteArrayElements = &GetByteArrayElements;
    m_functions.ReleaseByteArrayElements = &ReleaseByteArrayElements;
    m_functions.NewIntArray = &NewIntArray;
    m_functions.SetIntArrayRegion = &SetIntArrayRegion;
    m_env.functions = &m_functions;
}

FakeJni::~FakeJni() = default;

FakeJni& FakeJni::Self(JNIEnv* env) { return *static_cast<FakeJni*>(env->functions->reserved0); }

jstring FakeJni::NewString(const std::string& strChars)
{
    // The unique_ptr keeps the string's address fixed while m_objects grows, so the handle stays
    // valid until the fake is destroyed.
    m_objects.push_back(std::make_unique<std::string>(strChars));
    return reinterpret_cast<jstring>(m_objects.back().get());
}

std::string FakeJni::StringValue(jstring jString) { return *reinterpret_cast<std::string*>(jString); }

void FakeJni::ClearException()
{
    m_bPending = false;
    m_strExceptionClass.clear();
    m_strExceptionMessage.clear();
}

// After PendOutOfMemory this gives "java/lang/OutOfMemoryError: Java heap space" and clears the
// exception; with nothing pending it gives "(none)".
std::string FakeJni::TakeException()
{
    if (!m_bPending)
        return "(none)";
    const std::string strThrown = m_strExceptionClass + ": " + m_strExceptionMessage;
    ClearException();
    return strThrown;
}

// Byte arrays are strings too, which lets GetArrayLength serve both strings and byte arrays.
jbyteArray FakeJni::NewByteArray(const std::string& strBytes)
{
    m_objects.push_back(std::make_unique<std::string>(strBytes));
    return reinterpret_cast<jbyteArray>(m_objects.back().get());
}

std::vector<jint> FakeJni::IntArrayValues(jintArray jArray) { return *reinterpret_cast<std::vector<jint>*>(jArray); }

// Each jint becomes one char, so the values 79 and 75 give "OK"; a null array gives "(null)".
std::string FakeJni::AnswerText(jintArray jAnswer)
{
    if (jAnswer == nullptr)
        return "(null)";
    std::string strAnswer;
    for (jint i : IntArrayValues(jAnswer))
        strAnswer += static_cast<char>(i);
    return strAnswer;
}

void FakeJni::PendOutOfMemory()
{
    m_bPending = true;
    m_strExceptionClass = "java/lang/OutOfMemoryError";
    m_strExceptionMessage = "Java heap space";
}

// Only FindClass and ThrowNew check this; the other callbacks run even with an exception pending.
void FakeJni::AbortIfPending(FakeJni& self, const char* strFunction)
{
    if (self.m_bPending) {
        fprintf(stderr, "FakeJni: %s called while an exception is pending\n", strFunction);
        abort();
    }
}

jclass JNICALL FakeJni::FindClass(JNIEnv* env, const char* name)
{
    FakeJni& self = Self(env);
    AbortIfPending(self, "FindClass");
    // The class handle is its name, which ThrowNew reads back as the exception class, so cls must
    // come from FindClass.
    self.m_objects.push_back(std::make_unique<std::string>(name));
    return reinterpret_cast<jclass>(self.m_objects.back().get());
}

jint JNICALL FakeJni::ThrowNew(JNIEnv* env, jclass cls, const char* msg)
{
    FakeJni& self = Self(env);
    AbortIfPending(self, "ThrowNew");
    self.m_bPending = true;
    self.m_strExceptionClass = *reinterpret_cast<std::string*>(cls);
    self.m_strExceptionMessage = msg;
    return 0;
}

jboolean JNICALL FakeJni::ExceptionCheck(JNIEnv* env) { return Self(env).m_bPending ? JNI_TRUE : JNI_FALSE; }

void JNICALL FakeJni::ExceptionClear(JNIEnv* env) { Self(env).ClearException(); }

// Nothing is freed here; every object lives until the fake is destroyed.
void JNICALL FakeJni::DeleteLocalRef(JNIEnv*, jobject) {}

const char* JNICALL FakeJni::GetStringUTFChars(JNIEnv* env, jstring str, jboolean* isCopy)
{
    FakeJni& self = Self(env);
    // The failure leaves an OutOfMemoryError pending, returns null and does not raise the counter,
    // so no release is owed.
    if (self.m_bFailGetStringUTFChars) {
        self.PendOutOfMemory();
        return nullptr;
    }
    if (isCopy != nullptr)
        *isCopy = JNI_TRUE;
    // Each copy raises the counter and ReleaseStringUTFChars lowers it, so a count of 0 means
    // every copy was given back.
    ++self.m_iOutstandingChars;
    return strdup(reinterpret_cast<std::string*>(str)->c_str());
}

void JNICALL FakeJni::ReleaseStringUTFChars(JNIEnv* env, jstring, const char* chars)
{
    --Self(env).m_iOutstandingChars;
    free(const_cast<char*>(chars));
}

jstring JNICALL FakeJni::NewStringUTF(JNIEnv* env, const char* utf) { return Self(env).NewString(utf); }

jsize JNICALL FakeJni::GetArrayLength(JNIEnv*, jarray array)
{
    // Valid only for strings and byte arrays; an int array is a vector, not a string.
    return static_cast<jsize>(reinterpret_cast<std::string*>(array)->size());
}

jbyte* JNICALL FakeJni::GetByteArrayElements(JNIEnv* env, jbyteArray array, jboolean* isCopy)
{
    if (isCopy != nullptr)
        *isCopy = JNI_TRUE;
    const std::string& strBytes = *reinterpret_cast<std::string*>(array);
    // The + 1 keeps the request above zero when the array is empty.
    jbyte* pElements = static_cast<jbyte*>(malloc(strBytes.size() + 1));
    memcpy(pElements, strBytes.data(), strBytes.size());
    ++Self(env).m_iOutstandingElements;
    return pElements;
}

void JNICALL FakeJni::ReleaseByteArrayElements(JNIEnv* env, jbyteArray array, jbyte* elems, jint mode)
{
    // Mode 0 copies back and frees, JNI_COMMIT copies back and keeps the buffer, and JNI_ABORT
    // frees without copying.
    if (mode != JNI_ABORT) {
        std::string& strBytes = *reinterpret_cast<std::string*>(array);
        memcpy(&strBytes[0], elems, strBytes.size());
    }
    if (mode != JNI_COMMIT) {
        --Self(env).m_iOutstandingElements;
        free(elems);
    }
}

jintArray JNICALL FakeJni::NewIntArray(JNIEnv* env, jsize len)
{
    FakeJni& self = Self(env);
    if (self.m_bFailNewIntArray) {
        self.PendOutOfMemory();
        return nullptr;
    }
    // Holds len zeros until SetIntArrayRegion fills them.
    self.m_intArrays.push_back(std::make_unique<std::vector<jint>>(static_cast<size_t>(len)));
    return reinterpret_cast<jintArray>(self.m_intArrays.back().get());
}

void JNICALL FakeJni::SetIntArrayRegion(JNIEnv*, jintArray array, jsize start, jsize len, const jint* buf)
{
    std::vector<jint>& values = *reinterpret_cast<std::vector<jint>*>(array);
    // The sum is taken in size_t so that it cannot overflow; start 2 with len 3 on 4 values
    // aborts.
    if (start < 0 || len < 0 || static_cast<size_t>(start) + static_cast<size_t>(len) > values.size()) {
        fprintf(stderr, "FakeJni: SetIntArrayRegion out of bounds\n");
        abort();
    }
    std::copy(buf, buf + len, values.begin() + start);
}
