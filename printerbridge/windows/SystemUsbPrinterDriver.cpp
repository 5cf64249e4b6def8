// The Windows USB transport's writes as the printer driver answers them on its pipe.

#include "UsbPrinterDriver.h"

namespace
{
class SystemUsbPrinterDriver : public UsbPrinterDriver
{
public:
    DWORD Write(OverlappedTransfer& transfer, const void* pBytes, DWORD dwCount, DWORD dwWaitMs, HANDLE hAbort,
                DWORD& rdwStartError) const override
    {
        rdwStartError = transfer.StartWrite(pBytes, dwCount);
        return transfer.Wait(dwWaitMs, hAbort);
    }
};
}  // namespace

const UsbPrinterDriver& UsbPrinterDriver::System()
{
    static const SystemUsbPrinterDriver driver;
    return driver;
}
