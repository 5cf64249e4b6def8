#pragma once
// Plays a USB device behind its usbfs node, so that the real libusb runs unchanged against
// it: answers the capability, driver, claim, reset and halt requests, string descriptors
// through control transfers, captures bulk OUT bytes, answers bulk IN transfers from a
// queue and leaves them pending when the queue is empty (libusb then times out and cancels
// them). Tests script failures per request or per transfer and read back what happened.
//
// Requests arrive on umockdev's worker thread; every public operation may be called from
// the test thread at the same time.

#include "UsbDeviceModel.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace usbtest
{
// The usbfs requests the device answers, for counting and failure injection.
enum class Usbfs
{
    GetCapabilities,
    GetDriver,
    Disconnect,  // kernel-driver detach (USBDEVFS_IOCTL with USBDEVFS_DISCONNECT)
    Claim,
    Release,
    Reset,
    ClearHalt,
    Submit,
    Discard,
};

// How one bulk transfer ends. OUT transfers take every byte unless a step says otherwise;
// IN transfers need an Answer step or stay pending.
struct TransferStep
{
    enum class Kind
    {
        Accept,      // OUT: take iBytes bytes (all when iBytes is npos) and complete
        Answer,      // IN: complete with the bytes (cut to the transfer's length)
        FailSubmit,  // the submit request itself fails with errno iError
        FailStatus,  // the transfer completes with status -iError (EPIPE: a stall)
    };
    Kind kind;
    size_t iBytes = npos;
    std::vector<uint8_t> bytes;
    int iError = 0;

    static constexpr size_t npos = static_cast<size_t>(-1);
    static TransferStep AcceptAll() { return {Kind::Accept, npos, {}, 0}; }
    static TransferStep AcceptOnly(size_t iCount) { return {Kind::Accept, iCount, {}, 0}; }
    static TransferStep Answer(std::vector<uint8_t> data) { return {Kind::Answer, npos, std::move(data), 0}; }
    static TransferStep FailSubmit(int iErrno) { return {Kind::FailSubmit, npos, {}, iErrno}; }
    static TransferStep FailStatus(int iErrno) { return {Kind::FailStatus, npos, {}, iErrno}; }
};

class EmulatedUsbDevice
{
public:
    // strNodeFile: the file behind the node in the testbed's folder.
    EmulatedUsbDevice(const DeviceModel& model, std::string strSysPath, std::string strDevNode,
                      std::string strNodeFile);
    ~EmulatedUsbDevice();
    EmulatedUsbDevice(const EmulatedUsbDevice&) = delete;
    EmulatedUsbDevice& operator=(const EmulatedUsbDevice&) = delete;

    const std::string& SysPath() const { return m_strSysPath; }  // below /sys
    const std::string& DevNode() const { return m_strDevNode; }
    UMockdevIoctlBase* Handler() const { return m_pHandler; }

    // Scripting. Steps are used up one per bulk transfer in their direction, in order.
    void ScriptOut(std::vector<TransferStep> steps);
    void QueueIn(TransferStep step);
    void QueueAnswer(std::vector<uint8_t> bytes) { QueueIn(TransferStep::Answer(std::move(bytes))); }
    // A loop-back printer: the bytes of every later bulk OUT transfer are queued as an
    // answer for the IN transfers.
    void EchoWrites(bool bEcho);
    // A printer for long runs (the benchmarks): bulk OUT bytes are taken but neither kept
    // nor their lengths noted, so that memory does not grow with what is sent.
    void ForgetWrites(bool bForget);
    // Every later request of this kind fails with the errno, until ClearFailures.
    void FailRequest(Usbfs request, int iErrno);
    void ClearFailures();
    // The device is gone: every request on an open node fails with ENODEV and pending
    // transfers end with -ENODEV. The testbed removes it from sysfs (UsbTestbed::Unplug).
    void MarkUnplugged();

    // Observations.
    std::vector<uint8_t> Written() const;               // all bulk OUT bytes taken, in order
    std::vector<size_t> OutTransferLengths() const;     // length asked by each bulk OUT transfer
    std::vector<uint8_t> ClearedHalts() const;          // endpoints, in order
    int Count(Usbfs request) const;                     // requests received, failed ones included
    std::string Driver(unsigned int iInterface) const;  // "" once detached
    bool IsClaimed(unsigned int iInterface) const;
    // Descriptors of this process open on the node now (libusb holds one per open handle).
    int OpenNodes() const;

private:
    struct Urb
    {
        UMockdevIoctlData* pUrb;     // resolved struct usbdevfs_urb
        UMockdevIoctlData* pBuffer;  // resolved transfer buffer
        unsigned long clientAddress;
    };

    static int OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);

    // Each returns the ioctl result, or -errno.
    long HandleLocked(unsigned long request, UMockdevIoctlData* pArg);
    long Submit(UMockdevIoctlData* pArg);
    long SubmitControl(Urb& urb);
    long SubmitBulkOut(Urb& urb);
    long Discard(UMockdevIoctlData* pArg);
    long Reap(UMockdevIoctlData* pArg);
    void AnswerPendingIn();
    void Complete(Urb urb, int iStatus, int iActualLength);
    static void Release(Urb& urb);

    const DeviceModel m_model;
    const std::string m_strSysPath;
    const std::string m_strDevNode;
    const std::string m_strNodeFile;
    UMockdevIoctlBase* m_pHandler;

    mutable std::mutex m_lock;
    std::vector<std::string> m_drivers;
    std::vector<bool> m_claimed;
    std::deque<TransferStep> m_outSteps;
    std::deque<TransferStep> m_inSteps;
    std::map<Usbfs, int> m_failures;
    std::map<Usbfs, int> m_counts;
    std::deque<Urb> m_pendingIn;
    std::deque<Urb> m_completed;
    std::vector<uint8_t> m_written;
    std::vector<size_t> m_outLengths;
    std::vector<uint8_t> m_clearedHalts;
    bool m_bUnplugged = false;
    bool m_bEcho = false;
    bool m_bForgetWrites = false;
};
}  // namespace usbtest
