/*
 * Checks SerialPortName::ToDevicePath, which writes a device path for a port name into the
 * caller's buffer and reports whether it mapped the name, took it as given or rejected it with a
 * reason. The table covers COMn names, /dev/ttySn paths, pass-through names and rejections. A
 * second test finds where the buffer's length limit falls.
 */
#include "ports/SerialPortName.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct NameCase
{
    const char* strName;
    SerialPortName::Mapping eMapping;
    const char* strPathOrRejection;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.strName << '"'; }

class SerialPortNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(SerialPortNameTest, MapsOrRejects)
{
    const NameCase& c = GetParam();
    char strPath[SerialPortName::PATH_SIZE];
    // Filling the buffer with 'x' first shows that the function writes it every time, even an
    // empty string on rejection.
    memset(strPath, 'x', sizeof strPath);
    const SerialPortName::Result result = SerialPortName::ToDevicePath(c.strName, strPath);

    EXPECT_EQ(result.eMapping, c.eMapping);
    if (c.eMapping == SerialPortName::Mapping::Rejected) {
        EXPECT_STREQ(result.strRejection, c.strPathOrRejection);
        EXPECT_STREQ(strPath, "");
    } else {
        EXPECT_EQ(result.strRejection, nullptr);
        EXPECT_STREQ(strPath, c.strPathOrRejection);
    }
}

using M = SerialPortName::Mapping;
INSTANTIATE_TEST_SUITE_P(
    Names, SerialPortNameTest,
    testing::Values(NameCase{"COM1", M::Mapped, "/dev/ttyS0"}, NameCase{"com9", M::Mapped, "/dev/ttyS8"},
                    NameCase{"cOm5", M::Mapped, "/dev/ttyS4"}, NameCase{"COM0", M::Rejected, "Init COM Port error2"},
                    NameCase{"COMA", M::Rejected, "Init COM Port error2"},
                    NameCase{"LPT1", M::Rejected, "Init COM Port error1"},
                    // The digit is checked before the prefix.
                    NameCase{"LPT0", M::Rejected, "Init COM Port error2"},
                    NameCase{"/dev/ttyS0", M::Mapped, "/dev/ttyS0"}, NameCase{"/dev/ttyS8", M::Mapped, "/dev/ttyS8"},
                    NameCase{"/dev/ttyS9", M::Rejected, "Init COM Port error4"},
                    NameCase{"/dev/ttyA0", M::Rejected, "Init COM Port error3"},
                    NameCase{"/dev/TTYS0", M::Rejected, "Init COM Port error3"}, NameCase{"COM10", M::AsGiven, "COM10"},
                    NameCase{"/dev/ttyUSB0", M::AsGiven, "/dev/ttyUSB0"}, NameCase{"", M::AsGiven, ""}),
    [](const testing::TestParamInfo<NameCase>& info) { return "case" + std::to_string(info.index); });

TEST(SerialPortNameLength, TakesNamesUpTo1023CharactersAndRefusesLongerOnes)
{
    char strPath[SerialPortName::PATH_SIZE];
    // "/dev/" plus PATH_SIZE - 6 letters makes PATH_SIZE - 1 characters, the most that fits with
    // the terminator.
    const std::string strLongest = "/dev/" + std::string(SerialPortName::PATH_SIZE - 1 - 5, 'a');
    EXPECT_EQ(SerialPortName::ToDevicePath(strLongest.c_str(), strPath).eMapping, M::AsGiven);
    EXPECT_EQ(strPath, strLongest);

    const std::string strTooLong = strLongest + "b";
    const SerialPortName::Result result = SerialPortName::ToDevicePath(strTooLong.c_str(), strPath);
    EXPECT_EQ(result.eMapping, M::Rejected);
    EXPECT_STREQ(result.strRejection, SerialPortName::REJECT_TOO_LONG);
    EXPECT_STREQ(strPath, "");
}
}  // namespace
