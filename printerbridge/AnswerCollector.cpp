#include "AnswerCollector.h"

#include "CLog.h"

#include <cstdint>
#include <new>

namespace
{
// A Java int array holds at most this many elements.
constexpr size_t MAX_ANSWER_SIZE = INT32_MAX;

bool Append(std::vector<unsigned char>& answer, const unsigned char* pBytes, size_t dwCount)
{
    if (dwCount > MAX_ANSWER_SIZE - answer.size())
        return false;
    try {
        answer.insert(answer.end(), pBytes, pBytes + dwCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// One read into the chunk buffer, appended to the answer.
AnswerResult ReadOnce(const char* strNative, bool bSingleRead, CComPort& port, std::vector<unsigned char>& answer)
{
    unsigned char chunk[MAX_READ_CHUNK];
    unsigned long dwErr = 0;
    const unsigned long n = port.Read(chunk, MAX_READ_CHUNK, &dwErr);
    if (dwErr != 0) {
        if (bSingleRead)
            CCLog::WriteLogP(strNative, " 1 ERROR: Read Error(%s)!", port.GetLastError());
        else
            CCLog::WriteLogP(strNative, "ERROR: Read Error(%s)!", port.GetLastError());
        return AnswerResult::ReadFailed;
    }
    CCLog::WriteLogP(strNative, "Partial Read %d Bytes", static_cast<int>(n));
    return Append(answer, chunk, n) ? AnswerResult::Complete : AnswerResult::NoMemory;
}
}  // namespace

bool TimeoutPassed(uint32_t dwStartTick, uint32_t dwNowTick, unsigned long dwTimeoutMs)
{
    const uint32_t dwElapsed = static_cast<uint32_t>(dwNowTick - dwStartTick);
    return static_cast<unsigned long>(dwElapsed) > dwTimeoutMs;
}

AnswerResult CollectAnswer(const char* strNative, CComPort& port, int iExpected,
                           const std::function<uint32_t()>& fnTick, std::vector<unsigned char>& answer)
{
    const uint32_t dwStart = fnTick();
    if (iExpected <= 0) {
        if (TimeoutPassed(dwStart, fnTick(), port.GetTimeoutRX()))
            return AnswerResult::Complete;
        return ReadOnce(strNative, true, port, answer);
    }
    while (!TimeoutPassed(dwStart, fnTick(), port.GetTimeoutRX())) {
        const AnswerResult result = ReadOnce(strNative, false, port, answer);
        if (result != AnswerResult::Complete)
            return result;
        if (answer.size() >= static_cast<size_t>(iExpected) || port.StreamEnded())
            break;
    }
    return AnswerResult::Complete;
}
