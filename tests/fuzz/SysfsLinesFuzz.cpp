// A sysfs attribute file as the virtual-COM walks and the USB scans read it: any bytes.
// Every line ends at LF, CR or CR LF and holds neither; the lines and their endings cover
// the input exactly; the id, serial-number and driver-name readings of each line stay
// sound, and a serial number or driver name reaches Java as valid text.

#include "FuzzCheck.h"
#include "ModifiedUtf8Rules.h"
#include "printerbridge/CGenericFunctions.h"
#include "printerbridge/SysfsFiles.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace
{
void CheckLineReadings(const std::string& strLine)
{
    SysfsFiles::ParseHexId(strLine);

    // Serial numbers are compared upper-cased, driver names without regard to case.
    std::string strUpper = strLine;
    GenericFunctions::ToUpper(strUpper.data());
    FUZZ_CHECK(strUpper.size() == strLine.size());
    FUZZ_CHECK(GenericFunctions::CaseInSensStringCompare(strLine, strUpper));
    for (size_t i = 0; i < strLine.size(); ++i)
        FUZZ_CHECK(strUpper[i] == strLine[i] || (strLine[i] >= 'a' && strLine[i] <= 'z'));

    const std::string strLast = SysfsFiles::LastComponent(strLine);
    FUZZ_CHECK(strLast.find_first_of("/\\") == std::string::npos);
    FUZZ_CHECK(strLine.size() >= strLast.size() &&
               strLine.compare(strLine.size() - strLast.size(), strLast.size(), strLast) == 0);
    CheckReachesJavaAsValidText(strLine.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strInput(reinterpret_cast<const char*>(data), size);
    std::istringstream in(strInput);
    std::string strLine;
    size_t dwCovered = 0;
    for (size_t dwLines = 0;; ++dwLines) {
        FUZZ_CHECK(dwLines <= size);  // each line but the last takes at least its ending
        GenericFunctions::SafeGetline(in, strLine);
        if (in.eof() && strLine.empty())
            break;
        FUZZ_CHECK(strLine.find_first_of("\r\n") == std::string::npos);
        FUZZ_CHECK(strInput.compare(dwCovered, strLine.size(), strLine) == 0);
        dwCovered += strLine.size();
        if (dwCovered < size) {
            FUZZ_CHECK(strInput[dwCovered] == '\r' || strInput[dwCovered] == '\n');
            dwCovered += strInput.compare(dwCovered, 2, "\r\n") == 0 ? 2 : 1;
        }
        CheckLineReadings(strLine);
    }
    FUZZ_CHECK(dwCovered == size);
    return 0;
}
