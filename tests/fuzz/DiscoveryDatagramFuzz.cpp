// The discovery answer: any datagram, from any sender. Reading it must stay inside the
// bytes received, list an address at most once and never more than the array holds, and
// give a name that fits its field, comes from the datagram and reaches Java as valid text.
// The tag search itself is tried on the two texts the input holds around its first NUL.

#include "FuzzCheck.h"
#include "ModifiedUtf8Rules.h"
#include "communicationPorts/CPortEth.h"
#include "tools/GenericFunctions.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr size_t RECEIVE_SIZE = 1024;  // what the search reads of a datagram
constexpr size_t NAME_MAX = 1004;      // what a name can be after the tag and its two brackets

// Reads the datagram from strIp as the search does and checks the record it adds.
bool Parse(std::vector<ETHDeviceStruct>& records, uint32_t& dwCount, const char* strIp, const uint8_t* pBytes,
           uint32_t dwSize)
{
    const uint32_t dwBefore = dwCount;
    const bool bAdded = PortEth::ParseBuffer(records.data(), &dwCount, strIp, pBytes, dwSize);
    FUZZ_CHECK(dwCount == dwBefore + (bAdded ? 1 : 0));
    FUZZ_CHECK(dwCount <= dwNumMaxDevices);
    if (!bAdded)
        return false;
    const ETHDeviceStruct& record = records[dwCount - 1];
    FUZZ_CHECK(strcmp(record.cIPAddress, strIp) == 0);
    FUZZ_CHECK(record.dwIPPort == 9100);
    const size_t dwName = strnlen(record.cDeviceName, sizeof record.cDeviceName);
    FUZZ_CHECK(dwName < sizeof record.cDeviceName && dwName <= NAME_MAX);
    FUZZ_CHECK(memmem(pBytes, dwSize, record.cDeviceName, dwName) != nullptr);
    CheckReachesJavaAsValidText(record.cDeviceName);
    return true;
}

void TryTagSearch(const uint8_t* data, size_t size)
{
    const std::string strInput(reinterpret_cast<const char*>(data), size);
    const size_t nul = strInput.find('\0');
    const std::string str = strInput.substr(0, nul);
    const std::string strSub = nul == std::string::npos ? std::string() : strInput.substr(nul + 1);
    const char* pSub = strSub.c_str();  // up to its own first NUL
    const int iFound = CGenericFunctions::StrIndexOfA(str.c_str(), pSub);
    FUZZ_CHECK(iFound >= -1);
    if (iFound >= 0)
        FUZZ_CHECK(*pSub != '\0' && str.compare(static_cast<size_t>(iFound), strlen(pSub), pSub) == 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TryTagSearch(data, size);

    // The search passes on only datagrams of at least one byte.
    if (size == 0)
        return 0;
    // Exactly the bytes read, so that a read past them stops the sanitizer at once.
    const uint32_t dwRead = static_cast<uint32_t>(std::min(size, RECEIVE_SIZE));
    const std::vector<uint8_t> datagram(data, data + dwRead);
    // Only the records below the count are ever read: one array serves every input
    // (a fresh one would cost more than the parsing).
    static std::vector<ETHDeviceStruct> records(dwNumMaxDevices);
    uint32_t dwCount = 0;
    const bool bAdded = Parse(records, dwCount, "10.0.0.1", datagram.data(), dwRead);
    // The first answer of an address wins; another address may still be listed.
    FUZZ_CHECK(!Parse(records, dwCount, "10.0.0.1", datagram.data(), dwRead));
    FUZZ_CHECK(Parse(records, dwCount, "10.0.0.2", datagram.data(), dwRead) == bAdded);

    // As the search hands it over: at the start of a cleared receive buffer.
    uint8_t bBuffer[RECEIVE_SIZE] = {};
    memcpy(bBuffer, datagram.data(), dwRead);
    FUZZ_CHECK(Parse(records, dwCount, "10.0.0.3", bBuffer, sizeof bBuffer) == bAdded);

    // A full array takes no more.
    for (uint32_t i = dwCount; i < dwNumMaxDevices; ++i) {
        snprintf(records[i].cIPAddress, sizeof records[i].cIPAddress, "10.1.%u.%u", i / 200, i % 200);
        records[i].dwIPPort = 9100;
    }
    dwCount = dwNumMaxDevices;
    FUZZ_CHECK(!Parse(records, dwCount, "10.0.0.4", bBuffer, sizeof bBuffer));
    return 0;
}
