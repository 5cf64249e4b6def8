#include "AnswerCollector.h"

#include "CLog.h"

#include <algorithm>
#include <cstdint>
#include <new>

const AnswerRules LINUX_ANSWER_RULES{false, true, true};
const AnswerRules WINDOWS_ANSWER_RULES{true, false, false};

namespace
{
// A Java int array holds at most this many elements.
constexpr size_t MAX_ANSWER_SIZE = INT32_MAX;

// The most the answer can hold: a sized one stops growing once it holds the expected size,
// and the read that gets it there brings at most MAX_READ_CHUNK - 1 bytes more; a Java
// array bounds both.
size_t MostAnswer(bool bSized, size_t dwExpected)
{
    if (!bSized || dwExpected > MAX_ANSWER_SIZE - (MAX_READ_CHUNK - 1))
        return MAX_ANSWER_SIZE;
    return dwExpected + MAX_READ_CHUNK - 1;
}

// The room the answer grows into: double what it has, as a vector grows, but never more
// than the most it can hold; once doubling again would pass that, all of it at once. So
// the largest answers are copied once, at half their size, rather than whole into a block
// twice the cap (2 GiB into 4 GiB, for a caller who asked for INT_MAX bytes).
size_t RoomFor(size_t dwNeeded, size_t dwCapacity, size_t dwMost)
{
    const size_t dwDoubled = std::max(dwNeeded, 2 * dwCapacity);
    return dwDoubled > dwMost / 2 ? std::max(dwNeeded, dwMost) : dwDoubled;
}

bool Append(std::vector<unsigned char>& answer, const unsigned char* pBytes, size_t dwCount, size_t dwMost)
{
    if (dwCount > MAX_ANSWER_SIZE - answer.size())
        return false;
    try {
        const size_t dwNeeded = answer.size() + dwCount;
        if (dwNeeded > answer.capacity())
            answer.reserve(RoomFor(dwNeeded, answer.capacity(), dwMost));
        answer.insert(answer.end(), pBytes, pBytes + dwCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// One read into the chunk buffer, appended to the answer; rdwRead is what it brought.
AnswerResult ReadOnce(const char* strNative, bool bSized, size_t dwMost, const AnswerRules& rules, CComPort& port,
                      std::vector<unsigned char>& answer, unsigned long& rdwRead)
{
    unsigned char chunk[MAX_READ_CHUNK];
    unsigned long dwErr = 0;
    rdwRead = port.Read(chunk, MAX_READ_CHUNK, &dwErr);
    if (dwErr != 0) {
        if (!bSized && rules.bMarkUnsizedReadError)
            CCLog::WriteLogP(strNative, " 1 ERROR: Read Error(%s)!", port.GetLastError());
        else
            CCLog::WriteLogP(strNative, "ERROR: Read Error(%s)!", port.GetLastError());
        return AnswerResult::ReadFailed;
    }
    if (rdwRead != 0 || !bSized || rules.bLogEmptyReads)
        CCLog::WriteLogP(strNative, "Partial Read %d Bytes", static_cast<int>(rdwRead));
    return Append(answer, chunk, rdwRead, dwMost) ? AnswerResult::Complete : AnswerResult::NoMemory;
}

bool ReadsAgain(bool bSized, const AnswerRules& rules, CComPort& port, size_t dwExpected,
                const std::vector<unsigned char>& answer, unsigned long dwRead)
{
    if (bSized)
        return answer.size() < dwExpected && !port.StreamEnded();
    return rules.bSerialReadsOnWhileBytesCome && port.GetPortType() == PORT_TYPE_SERIAL && dwRead != 0;
}
}  // namespace

bool TimeoutPassed(uint32_t dwStartTick, uint32_t dwNowTick, unsigned long dwTimeoutMs)
{
    const uint32_t dwElapsed = static_cast<uint32_t>(dwNowTick - dwStartTick);
    return static_cast<unsigned long>(dwElapsed) > dwTimeoutMs;
}

AnswerResult CollectAnswer(const char* strNative, CComPort& port, int iExpected, const AnswerRules& rules,
                           const std::function<uint32_t()>& fnTick, std::vector<unsigned char>& answer)
{
    const bool bSized = iExpected > 0;
    const size_t dwExpected = bSized ? static_cast<size_t>(iExpected) : 0;
    const size_t dwMost = MostAnswer(bSized, dwExpected);
    const uint32_t dwStart = fnTick();
    unsigned long dwRead = 0;
    do {
        if (TimeoutPassed(dwStart, fnTick(), port.GetTimeoutRX()))
            break;
        const AnswerResult result = ReadOnce(strNative, bSized, dwMost, rules, port, answer, dwRead);
        if (result != AnswerResult::Complete)
            return result;
    } while (ReadsAgain(bSized, rules, port, dwExpected, answer, dwRead));
    return AnswerResult::Complete;
}
