// The text natives: reordering a line into visual order, and rendering a character that the
// printer lacks into the command bytes that define and print it. They keep no state and
// throw nothing of their own: Java calls them for every line it prints, so a null line is
// taken as an empty one. When memory runs out, a reorder native returns null (with the
// VM's OutOfMemoryError pending when it was the VM that failed).

#include "CLog.h"
#include "TextTypes.h"
#include "com_kv_services_nat_nativef.h"
#include "text/CFribidi.h"
#include "text/FntMngr.h"

#include <new>
#include <vector>

namespace
{
// Bytes of a _SWFONTINFO as Java keeps them between calls.
constexpr jsize METRICS_SIZE = sizeof(_SWFONTINFO);
// More than the longest sequence the renderer writes.
constexpr size_t DRAW_BUFFER_SIZE = 128;
static_assert(DRAW_BUFFER_SIZE >= GLYPH_SEQUENCE_MAX_SIZE, "the renderer's longest sequence must fit");

// Copies the Java line into text cells, reorders them and returns them as a new array; the
// Java array is only read, so a change that another thread makes to it meanwhile survives.
jlongArray Reorder(JNIEnv* env, jlongArray jCells, const char* strNative, void (*reorder)(TextCell*, uint64_t))
{
    CCLog::WriteLog(strNative, "Begin");
    const jsize n = jCells == nullptr ? 0 : env->GetArrayLength(jCells);
    std::vector<TextCell> cells;
    try {
        cells.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        CCLog::WriteLog(strNative, "Out of memory");
        return nullptr;
    }
    // A text cell is the unsigned form of a Java long: the bits travel unchanged.
    if (jCells != nullptr)
        env->GetLongArrayRegion(jCells, 0, n, reinterpret_cast<jlong*>(cells.data()));

    reorder(cells.data(), cells.size());

    jlongArray jResult = env->NewLongArray(n);
    if (jResult == nullptr) {
        CCLog::WriteLog(strNative, "Out of memory");
        return nullptr;
    }
    env->SetLongArrayRegion(jResult, 0, n, reinterpret_cast<const jlong*>(cells.data()));
    CCLog::WriteLog(strNative, "End");
    return jResult;
}
}  // namespace

extern "C" JNIEXPORT jlongArray JNICALL Java_com_kv_services_nat_nativef_ReverseTextRWC(JNIEnv* env, jclass,
                                                                                        jlongArray jCells)
{
    return Reorder(env, jCells, "Java_com_kv_services_nat_nativef_ReverseTextRWC", CCFribidi::ReverseTextRWC);
}

extern "C" JNIEXPORT jlongArray JNICALL Java_com_kv_services_nat_nativef_ReverseTextRWCWordMode(JNIEnv* env, jclass,
                                                                                                jlongArray jCells)
{
    return Reorder(env, jCells, "Java_com_kv_services_nat_nativef_ReverseTextRWCWordMode",
                   CCFribidi::ReverseTextRWCWordMode);
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_kv_services_nat_nativef_CharAvailable(JNIEnv*, jclass, jint jChar,
                                                                                     jint jCodePage, jint jFontWidth,
                                                                                     jint jFontHeight)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_CharAvailable";
    CCLog::WriteLog(kNative, "Begin");
    const bool bAvailable = CFntMngr::CharAvailable(jChar, jCodePage, jFontWidth, jFontHeight);
    CCLog::WriteLog(kNative, "End");
    return bAvailable ? JNI_TRUE : JNI_FALSE;
}

// The metrics array carries the margins of the cell printed last from one call to the next.
// Its first 6 bytes are read, and written back only when the rendering succeeds; a shorter
// array cannot hold them, so the character is not rendered.
extern "C" JNIEXPORT jintArray JNICALL
Java_com_kv_services_nat_nativef_GetFontDrawBuffer(JNIEnv* env, jclass, jint jChar, jint jCodePage, jint jFontWidth,
                                                   jint jFontHeight, jbyteArray jMetrics, jint jJustification)
{
    static const char* const kNative = "Java_com_kv_services_nat_nativef_GetFontDrawBuffer";
    _SWFONTINFO metrics;
    _SWFONTINFO* pMetrics = nullptr;
    CCLog::WriteLog(kNative, "Begin");

    int iResult = -1;
    unsigned char output[DRAW_BUFFER_SIZE];
    if (jMetrics != nullptr && env->GetArrayLength(jMetrics) < METRICS_SIZE) {
        CCLog::WriteLog(kNative, "Metrics array shorter than 6 bytes");
    } else {
        if (jMetrics != nullptr) {
            jbyte bytes[METRICS_SIZE];
            env->GetByteArrayRegion(jMetrics, 0, METRICS_SIZE, bytes);
            metrics.LeftMargin = static_cast<uint8_t>(bytes[0]);
            metrics.RightMargin = static_cast<uint8_t>(bytes[1]);
            metrics.TopMargin = static_cast<uint8_t>(bytes[2]);
            metrics.BottomMargin = static_cast<uint8_t>(bytes[3]);
            metrics.Combining = static_cast<uint8_t>(bytes[4]);
            metrics.Justifiable = static_cast<uint8_t>(bytes[5]);
            pMetrics = &metrics;
        }
        iResult = CFntMngr::GetFontDrawBuffer(jChar, jCodePage, jFontWidth, jFontHeight, output, pMetrics,
                                              static_cast<_SWFONT_JUSTIFICATION>(jJustification));
    }

    const jsize length = iResult < 0 ? 0 : iResult;
    jintArray jResult = env->NewIntArray(length);
    if (jResult == nullptr) {
        CCLog::WriteLog(kNative, "Out of memory");
        return nullptr;
    }
    jint values[DRAW_BUFFER_SIZE];
    for (jsize i = 0; i < length; ++i)
        values[i] = output[i];
    env->SetIntArrayRegion(jResult, 0, length, values);
    if (iResult >= 0 && pMetrics != nullptr) {
        const jbyte bytes[METRICS_SIZE] = {
            static_cast<jbyte>(metrics.LeftMargin), static_cast<jbyte>(metrics.RightMargin),
            static_cast<jbyte>(metrics.TopMargin),  static_cast<jbyte>(metrics.BottomMargin),
            static_cast<jbyte>(metrics.Combining),  static_cast<jbyte>(metrics.Justifiable)};
        env->SetByteArrayRegion(jMetrics, 0, METRICS_SIZE, bytes);
    }
    CCLog::WriteLog(kNative, "End");
    return jResult;
}
