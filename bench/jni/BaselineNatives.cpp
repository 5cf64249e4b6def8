// Natives of com.kv.bench.Baseline: the least each measured path could cost, run inside
// the JVM so that the Java harness can alternate it with the library's native batch by
// batch. Each call does a whole job (one print job, one line, one glyph), so the one bare
// JNI call around it is the same on both sides of a pair. The harness calls from one
// thread; what the calls keep between them is made at the first call for a size.

#include "DirectReorder.h"
#include "PlainClient.h"
#include "PlainUsbClient.h"
#include "PrintJob.h"
#include "ReceiptLine.h"
#include "ports/ComPortEth.h"
#include "text/FntMngr.h"
#include "text/GlyphSequence.h"

#include <jni.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace
{
constexpr int CODE_PAGE_ARABIC = 1256;

// The job's bytes are made natively and kept while the size stays the same, so that no
// baseline copies a Java array.
const std::vector<unsigned char>& JobOfSize(jint jSize)
{
    static std::vector<unsigned char> job;
    if (job.size() != static_cast<size_t>(jSize))
        job = PrintJob(static_cast<size_t>(jSize));
    return job;
}

// The library's TCP transport, connected once for the whole run: its Close waits for the
// peer, and the process's end closes the socket anyway.
CComPortEth* g_pPort = nullptr;

PlainUsbClient g_usb;
}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_kv_bench_Baseline_connect(JNIEnv*, jclass, jint jPort)
{
    return PlainClient::Connect(jPort);
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_kv_bench_Baseline_send(JNIEnv*, jclass, jint jSocket, jint jSize)
{
    const std::vector<unsigned char>& job = JobOfSize(jSize);
    return PlainClient::SendAll(jSocket, job.data(), job.size()) ? JNI_TRUE : JNI_FALSE;
}

extern "C" JNIEXPORT void JNICALL Java_com_kv_bench_Baseline_close(JNIEnv*, jclass, jint jSocket) { close(jSocket); }

extern "C" JNIEXPORT jboolean JNICALL Java_com_kv_bench_Baseline_portConnect(JNIEnv*, jclass, jint jPort)
{
    if (g_pPort == nullptr) {
        auto pPort = std::make_unique<CComPortEth>();
        if (!pPort->Init("127.0.0.1", jPort) || !pPort->Open())
            return JNI_FALSE;
        g_pPort = pPort.release();
    }
    return JNI_TRUE;
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_kv_bench_Baseline_portWrite(JNIEnv*, jclass, jint jSize)
{
    const std::vector<unsigned char>& job = JobOfSize(jSize);
    unsigned long dwErr = 0;
    return g_pPort->Write(job.data(), job.size(), &dwErr) == job.size() && dwErr == 0 ? JNI_TRUE : JNI_FALSE;
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_kv_bench_Baseline_usbOpen(JNIEnv* env, jclass, jstring jSerial)
{
    const char* strSerial = env->GetStringUTFChars(jSerial, nullptr);
    if (strSerial == nullptr)
        return JNI_FALSE;
    const bool bOpen = g_usb.Open(strSerial);
    env->ReleaseStringUTFChars(jSerial, strSerial);
    return bOpen ? JNI_TRUE : JNI_FALSE;
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_kv_bench_Baseline_usbSend(JNIEnv*, jclass, jint jSize)
{
    const std::vector<unsigned char>& job = JobOfSize(jSize);
    return g_usb.Send(job.data(), job.size()) ? JNI_TRUE : JNI_FALSE;
}

extern "C" JNIEXPORT void JNICALL Java_com_kv_bench_Baseline_usbClose(JNIEnv*, jclass) { g_usb.Close(); }

// The direct FriBidi call on the receipt line of this length.
extern "C" JNIEXPORT jboolean JNICALL Java_com_kv_bench_Baseline_reorderDirect(JNIEnv*, jclass, jint jLength)
{
    static std::unique_ptr<DirectLine> line;
    if (!line || line->characters.size() != static_cast<size_t>(jLength)) {
        const std::vector<TextCell> cells = LineCells(static_cast<size_t>(jLength));
        line = std::make_unique<DirectLine>(cells.data(), cells.size());
    }
    return line->Reorder() ? JNI_TRUE : JNI_FALSE;
}

// Direct FriBidi calls on just the words of that line that word mode hands to FriBidi.
extern "C" JNIEXPORT jboolean JNICALL Java_com_kv_bench_Baseline_reorderWordsDirect(JNIEnv*, jclass, jint jLength)
{
    static jint jWordsOf = -1;
    static std::vector<DirectLine> words;
    if (jWordsOf != jLength) {
        words = RightToLeftWords(LineCells(static_cast<size_t>(jLength)));
        jWordsOf = jLength;
    }
    bool bOk = true;
    for (DirectLine& word : words)
        bOk = word.Reorder() && bOk;
    return bOk ? JNI_TRUE : JNI_FALSE;
}

// The glyph rendered natively, with the metrics carried from one glyph to the next as the
// Java harness carries its metrics array.
extern "C" JNIEXPORT jint JNICALL Java_com_kv_bench_Baseline_glyphDirect(JNIEnv*, jclass, jint jChar, jint jWidth)
{
    static _SWFONTINFO metrics;
    unsigned char output[GLYPH_SEQUENCE_MAX_SIZE];
    return CFntMngr::GetFontDrawBuffer(jChar, CODE_PAGE_ARABIC, jWidth, 24, output, &metrics, SWFONT_JUSTIFY_NONE);
}
