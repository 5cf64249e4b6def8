#include "LogFileTurn.h"

#include <sddl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace LogFileTurn
{
// One log file's turn as this process keeps it. The handles change only under Turns' lock.
struct Turn
{
    std::string strName;
    HANDLE hMutex = nullptr;      // nullptr: it could not be made or opened
    HANDLE hAloneMark = nullptr;  // held while this process is alone at the file
    // A wait for the turn ran out, and no try has had it since.
    std::atomic<bool> bWaitRanOut{false};
};

namespace
{
const char kAloneSuffix[] = "-alone";

// Everyone may wait for the objects and release the mutex (SYNCHRONIZE | MUTEX_MODIFY_STATE,
// which is EVENT_MODIFY_STATE for the mark), nothing more: a service's default security
// would keep other users' processes out of them.
const char kEveryoneMayTakeTurns[] = "D:(A;;0x00100001;;;WD)";

class Turns
{
public:
    Turns() = default;
    ~Turns()
    {
        for (auto& entry : m_turns)
            for (HANDLE h : {entry.second.hMutex, entry.second.hAloneMark})
                if (h != nullptr)
                    CloseHandle(h);
    }
    Turns(const Turns&) = delete;
    Turns& operator=(const Turns&) = delete;

    Turn& Of(const std::string& strName)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_turns.find(strName);
        if (found == m_turns.end()) {
            found = m_turns.emplace(std::piecewise_construct, std::forward_as_tuple(strName), std::forward_as_tuple())
                        .first;
            Open(found->second, strName);
        }
        return found->second;
    }

    bool EndAlone(Turn& turn)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (turn.hAloneMark == nullptr)
            return false;
        CloseHandle(turn.hAloneMark);
        turn.hAloneMark = nullptr;
        return true;
    }

    bool IsAlone(const Turn& turn)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return turn.hAloneMark != nullptr;
    }

private:
    // The mark is made before the mutex: a writer that opens the mutex after this process
    // made it then finds the mark. A process that finds the mutex made already is not alone,
    // and lets go of the mark (another alone process keeps its own handle of it).
    static void Open(Turn& turn, const std::string& strName)
    {
        turn.strName = strName;
        PSECURITY_DESCRIPTOR pDescriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kEveryoneMayTakeTurns, SDDL_REVISION_1, &pDescriptor,
                                                                  nullptr))
            return;
        SECURITY_ATTRIBUTES attributes{sizeof attributes, pDescriptor, FALSE};
        const HANDLE hMark = CreateEventExA(&attributes, (strName + kAloneSuffix).c_str(), CREATE_EVENT_MANUAL_RESET,
                                            SYNCHRONIZE | EVENT_MODIFY_STATE);
        SetLastError(ERROR_SUCCESS);
        turn.hMutex = CreateMutexExA(&attributes, strName.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
        const bool bMadeIt = turn.hMutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
        LocalFree(pDescriptor);
        if (bMadeIt && hMark != nullptr)
            turn.hAloneMark = hMark;
        else if (hMark != nullptr)
            CloseHandle(hMark);
    }

    std::mutex m_lock;
    std::map<std::string, Turn> m_turns;
};

Turns& AllTurns()
{
    static Turns s_turns;
    return s_turns;
}

std::string FullPath(const char* strPath)
{
    const DWORD dwSize = GetFullPathNameA(strPath, 0, nullptr, nullptr);
    std::vector<char> full(dwSize + 1);
    const DWORD dwLength = dwSize == 0 ? 0 : GetFullPathNameA(strPath, dwSize + 1, full.data(), nullptr);
    return dwLength == 0 || dwLength > dwSize ? std::string(strPath) : std::string(full.data(), dwLength);
}

std::wstring UpperCased(const std::string& strPath)
{
    const int nWide = MultiByteToWideChar(CP_ACP, 0, strPath.data(), static_cast<int>(strPath.size()), nullptr, 0);
    std::wstring strWide(static_cast<size_t>(nWide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, strPath.data(), static_cast<int>(strPath.size()), &strWide[0], nWide);
    std::wstring strUpper(strWide.size(), L'\0');
    const int nUpper = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, strWide.data(), nWide, &strUpper[0], nWide,
                                     nullptr, nullptr, 0);
    return nUpper == nWide ? strUpper : strWide;
}
}  // namespace

std::string NameOf(const char* strPath)
{
    uint64_t ullHash = 14695981039346656037ull;
    for (const wchar_t c : UpperCased(FullPath(strPath))) {
        for (const unsigned uByte : {static_cast<unsigned>(c) & 0xFFu, static_cast<unsigned>(c) >> 8 & 0xFFu}) {
            ullHash ^= uByte;
            ullHash *= 1099511628211ull;
        }
    }
    char strName[64];
    snprintf(strName, sizeof strName, "Global\\printerbridge-log-%016llx", static_cast<unsigned long long>(ullHash));
    return strName;
}

Turn& At(const char* strPath) { return AllTurns().Of(NameOf(strPath)); }

HANDLE Take(Turn& turn, LogFile::Hold hold)
{
    if (turn.hMutex == nullptr || (hold == LogFile::Hold::ONE_LINE && AllTurns().IsAlone(turn)))
        return nullptr;
    const DWORD dwWaited = WaitForSingleObject(turn.hMutex, turn.bWaitRanOut ? 0 : TURN_WAIT_MS);
    // An abandoned turn is had too: its writer ended while it held it, and the file's hold
    // went with that writer.
    const bool bTaken = dwWaited == WAIT_OBJECT_0 || dwWaited == WAIT_ABANDONED;
    turn.bWaitRanOut = dwWaited == WAIT_TIMEOUT;
    return bTaken ? turn.hMutex : nullptr;
}

void Give(HANDLE hTurn)
{
    if (hTurn != nullptr)
        ReleaseMutex(hTurn);
}

bool IsAlone(const Turn& turn) { return AllTurns().IsAlone(turn); }

bool EndAlone(Turn& turn) { return AllTurns().EndAlone(turn); }

// Only a hold met costs this look; the mark's own security may keep this process from
// opening it, which shows that it stands too.
bool AnotherIsAlone(const Turn& turn)
{
    if (turn.hMutex == nullptr || AllTurns().IsAlone(turn))
        return false;
    const HANDLE hMark = OpenEventA(SYNCHRONIZE, FALSE, (turn.strName + kAloneSuffix).c_str());
    if (hMark == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    CloseHandle(hMark);
    return true;
}
}  // namespace LogFileTurn
