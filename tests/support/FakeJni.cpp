#include "FakeJni.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
constexpr size_t kSlotCount = sizeof(JNINativeInterface_) / sizeof(void*);

// Each unimplemented slot gets its own trap so that the message names the slot.
template <size_t N>
void JNICALL Trap()
{
    fprintf(stderr, "FakeJni: the native called JNI function slot %zu, which the fake does not provide\n", N);
    abort();
}

template <size_t... I>
void FillTraps(void** pSlots, std::index_sequence<I...>)
{
    ((pSlots[I] = reinterpret_cast<void*>(&Trap<I>)), ...);
}
}  // namespace

FakeJni::FakeJni()
{
    FillTraps(reinterpret_cast<void**>(&m_functions), std::make_index_sequence<kSlotCount>());
    m_functions.reserved0 = this;
    m_functions.FindClass = &FindClass;
    m_functions.ThrowNew = &ThrowNew;
    m_functions.ExceptionCheck = &ExceptionCheck;
    m_functions.ExceptionClear = &ExceptionClear;
    m_functions.DeleteLocalRef = &DeleteLocalRef;
    m_functions.GetStringUTFChars = &GetStringUTFChars;
    m_functions.ReleaseStringUTFChars = &ReleaseStringUTFChars;
    m_functions.NewStringUTF = &NewStringUTF;
    m_env.functions = &m_functions;
}

FakeJni::~FakeJni() = default;

FakeJni& FakeJni::Self(JNIEnv* env) { return *static_cast<FakeJni*>(env->functions->reserved0); }

jstring FakeJni::NewString(const std::string& strChars)
{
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

jclass JNICALL FakeJni::FindClass(JNIEnv* env, const char* name)
{
    FakeJni& self = Self(env);
    self.m_objects.push_back(std::make_unique<std::string>(name));
    return reinterpret_cast<jclass>(self.m_objects.back().get());
}

jint JNICALL FakeJni::ThrowNew(JNIEnv* env, jclass cls, const char* msg)
{
    FakeJni& self = Self(env);
    if (self.m_bPending) {
        fprintf(stderr, "FakeJni: ThrowNew while an exception is already pending\n");
        abort();
    }
    self.m_bPending = true;
    self.m_strExceptionClass = *reinterpret_cast<std::string*>(cls);
    self.m_strExceptionMessage = msg;
    return 0;
}

jboolean JNICALL FakeJni::ExceptionCheck(JNIEnv* env) { return Self(env).m_bPending ? JNI_TRUE : JNI_FALSE; }

void JNICALL FakeJni::ExceptionClear(JNIEnv* env) { Self(env).ClearException(); }

void JNICALL FakeJni::DeleteLocalRef(JNIEnv*, jobject) {}

const char* JNICALL FakeJni::GetStringUTFChars(JNIEnv* env, jstring str, jboolean* isCopy)
{
    if (isCopy != nullptr)
        *isCopy = JNI_TRUE;
    ++Self(env).m_iOutstandingChars;
    return strdup(reinterpret_cast<std::string*>(str)->c_str());
}

void JNICALL FakeJni::ReleaseStringUTFChars(JNIEnv* env, jstring, const char* chars)
{
    --Self(env).m_iOutstandingChars;
    free(const_cast<char*>(chars));
}

jstring JNICALL FakeJni::NewStringUTF(JNIEnv* env, const char* utf)
{
    return Self(env).NewString(utf);
}
