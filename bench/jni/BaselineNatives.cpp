// Natives of com.kv.bench.Baseline: the plain client inside the JVM, so that the Java
// harness can alternate it with WriteToDevice batch by batch on the same sink. Each call
// sends a whole job, so the one JNI call per job is noise next to the sends.

#include "PlainClient.h"
#include "PrintJob.h"
#include "ReceiptLine.h"
#include "DirectReorder.h"

#include <jni.h>
#include <unistd.h>

#include <memory>
#include <vector>

extern "C" JNIEXPORT jint JNICALL Java_com_kv_bench_Baseline_connect(JNIEnv*, jclass, jint jPort)
{
    return PlainClient::Connect(jPort);
}

// The job's bytes are made natively and kept while the size stays the same, so that the
// baseline never copies a Java array. The harness calls from one thread.
extern "C" JNIEXPORT jboolean JNICALL Java_com_kv_bench_Baseline_send(JNIEnv*, jclass, jint jSocket, jint jSize)
{
    static std::vector<unsigned char> job;
    if (job.size() != static_cast<size_t>(jSize))
        job = PrintJob(static_cast<size_t>(jSize));
    return PlainClient::SendAll(jSocket, job.data(), job.size()) ? JNI_TRUE : JNI_FALSE;
}

extern "C" JNIEXPORT void JNICALL Java_com_kv_bench_Baseline_close(JNIEnv*, jclass, jint jSocket) { close(jSocket); }

// The direct FriBidi call on the receipt line of this length, its arrays made at the first
// call for that length. The harness calls from one thread.
extern "C" JNIEXPORT jboolean JNICALL Java_com_kv_bench_Baseline_reorderDirect(JNIEnv*, jclass, jint jLength)
{
    static std::unique_ptr<DirectLine> line;
    if (!line || line->characters.size() != static_cast<size_t>(jLength)) {
        const std::vector<TextCell> cells = LineCells(static_cast<size_t>(jLength));
        line = std::make_unique<DirectLine>(cells.data(), cells.size());
    }
    return line->Reorder() ? JNI_TRUE : JNI_FALSE;
}
