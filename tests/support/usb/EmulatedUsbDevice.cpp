/*
 * Emulates a USB device behind a usbfs node by answering umockdev's ioctl signal. OnIoctl locks
 * the mutex, and HandleLocked counts the request and applies an unplug or a failure set by the
 * test before acting on it. A bulk OUT submission follows the next scripted out step and completes
 * at once. An IN submission waits in m_pendingIn until queued in steps answer it. Control
 * transfers get string descriptors built from the model. Each completed urb waits in m_completed
 * until a reap returns it, and holds references to umockdev's resolved urb and buffer until
 * Release.
 */
#include "EmulatedUsbDevice.h"

#include "UmockdevText.h"

#include <umockdev.h>

#include <dirent.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace usbtest
{
namespace
{
constexpr uint32_t kCapabilities = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
constexpr uint8_t kRequestGetDescriptor = 6;
constexpr uint8_t kDescriptorTypeString = 3;
constexpr uint16_t kLanguageEnglishUs = 0x0409;
constexpr size_t kSetupLength = 8;

// The UTF-16 code units of a UTF-8 text; malformed bytes become U+FFFD.
std::u16string Utf16(const std::string& strText)
{
    std::u16string out;
    for (size_t i = 0; i < strText.size();) {
        const auto b = static_cast<unsigned char>(strText[i]);
        // The lead byte gives the length: below 0x80 is one byte, 110xxxxx two, 1110xxxx three and
        // 11110xxx four. Any other byte gives 0, which becomes U+FFFD.
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > strText.size()) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // For example, "é" is C3 A9: n=2, cp = 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = n == 1 ? b : (b & (0xFF >> (n + 1)));
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(strText[i + k]) & 0x3F);
        // Above the BMP a surrogate pair is written. For U+1F600: 0x1F600 - 0x10000 = 0xF600, so
        // the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

std::vector<uint8_t> StringDescriptor(const std::u16string& text)
{
    // bLength is 2 plus 2 per code unit, so "AB" gives 6. The type follows, then each unit low
    // byte first.
    std::vector<uint8_t> out = {static_cast<uint8_t>(2 + 2 * text.size()), kDescriptorTypeString};
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

unsigned long PointerValue(UMockdevIoctlData* pArg)
{
    unsigned long value = 0;
    // The argument's own bytes hold the client's pointer; at most sizeof(unsigned long) of them
    // are copied.
    memcpy(&value, pArg->data, std::min(sizeof value, static_cast<size_t>(pArg->data_len)));
    return value;
}

// Resolves the memory the ioctl argument points to; the caller unrefs the result.
UMockdevIoctlData* Resolve(UMockdevIoctlData* pData, size_t offset, size_t length)
{
    GError* pError = nullptr;
    UMockdevIoctlData* pResolved = umockdev_ioctl_data_resolve(pData, offset, length, &pError);
    if (pResolved == nullptr) {
        std::string message = pError != nullptr ? pError->message : "unknown error";
        g_clear_error(&pError);
        throw std::runtime_error("umockdev cannot resolve ioctl memory: " + message);
    }
    return pResolved;
}

unsigned int ReadUInt(UMockdevIoctlData* pArg)
{
    UMockdevIoctlData* pValue = Resolve(pArg, 0, sizeof(unsigned int));
    unsigned int value = 0;
    memcpy(&value, pValue->data, sizeof value);
    g_object_unref(pValue);
    return value;
}

usbdevfs_urb* UrbOf(UMockdevIoctlData* pUrb) { return reinterpret_cast<usbdevfs_urb*>(pUrb->data); }
}  // namespace

EmulatedUsbDevice::EmulatedUsbDevice(const DeviceModel& model, std::string strSysPath, std::string strDevNode,
                                     std::string strNodeFile)
    : m_model(model),
      m_strSysPath(std::move(strSysPath)),
      m_strDevNode(std::move(strDevNode)),
      m_strNodeFile(std::move(strNodeFile)),
      m_pHandler(umockdev_ioctl_base_new())
{
    for (const InterfaceModel& itf : model.interfaces)
        m_drivers.push_back(itf.driver);
    // There is one claim flag per interface, and all start unclaimed.
    m_claimed.assign(model.interfaces.size(), false);
    // this is the user data; the destructor disconnects it before releasing urbs, so no later
    // signal reaches a destroyed object.
    g_signal_connect(m_pHandler, "handle-ioctl", G_CALLBACK(&EmulatedUsbDevice::OnIoctl), this);
}

EmulatedUsbDevice::~EmulatedUsbDevice()
{
    g_signal_handlers_disconnect_by_data(m_pHandler, this);
    for (Urb& urb : m_pendingIn)
        Release(urb);
    for (Urb& urb : m_completed)
        Release(urb);
    g_object_unref(m_pHandler);
}

void EmulatedUsbDevice::ScriptOut(std::vector<TransferStep> steps)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_outSteps.insert(m_outSteps.end(), steps.begin(), steps.end());
}

void EmulatedUsbDevice::QueueIn(TransferStep step)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_inSteps.push_back(std::move(step));
}

void EmulatedUsbDevice::EchoWrites(bool bEcho)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bEcho = bEcho;
}

void EmulatedUsbDevice::ForgetWrites(bool bForget)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bForgetWrites = bForget;
}

void EmulatedUsbDevice::FailRequest(Usbfs request, int iErrno)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failures[request] = iErrno;
}

void EmulatedUsbDevice::ClearFailures()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failures.clear();
}

void EmulatedUsbDevice::MarkUnplugged()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bUnplugged = true;
}

std::vector<uint8_t> EmulatedUsbDevice::Written() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_written;
}

std::vector<size_t> EmulatedUsbDevice::OutTransferLengths() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_outLengths;
}

std::vector<uint8_t> EmulatedUsbDevice::ClearedHalts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_clearedHalts;
}

int EmulatedUsbDevice::Count(Usbfs request) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_counts.find(request);
    return it == m_counts.end() ? 0 : it->second;
}

std::string EmulatedUsbDevice::Driver(unsigned int iInterface) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return iInterface < m_drivers.size() ? m_drivers[iInterface] : std::string();
}

bool EmulatedUsbDevice::IsClaimed(unsigned int iInterface) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return iInterface < m_claimed.size() && m_claimed[iInterface];
}

// umockdev signals opens and closes late, from its worker thread; the descriptor table
// of the process tells at once.
int EmulatedUsbDevice::OpenNodes() const
{
    int iCount = 0;
    DIR* pFds = opendir("/proc/self/fd");
    if (pFds == nullptr)
        throw std::runtime_error("cannot list /proc/self/fd");
    // Every entry is checked, including "." and "..", whose readlink fails. A descriptor counts
    // only when its link target equals m_strNodeFile exactly; compare takes len bytes because
    // readlink adds no terminator.
    while (const dirent* pEntry = readdir(pFds)) {
        char target[4096];
        const std::string strLink = std::string("/proc/self/fd/") + pEntry->d_name;
        const ssize_t len = readlink(strLink.c_str(), target, sizeof target);
        if (len > 0 && m_strNodeFile.compare(0, std::string::npos, target, static_cast<size_t>(len)) == 0)
            ++iCount;
    }
    closedir(pFds);
    return iCount;
}

int EmulatedUsbDevice::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    auto* pSelf = static_cast<EmulatedUsbDevice*>(self);
    long result;
    try {
        // The lock is held for the whole of HandleLocked, and all the helpers it calls rely on
        // that.
        std::lock_guard<std::mutex> lock(pSelf->m_lock);
        result = pSelf->HandleLocked(umockdev_ioctl_client_get_request(client), umockdev_ioctl_client_get_arg(client));
    } catch (const std::exception& e) {
        // No exception may cross umockdev's C frames; the client sees an I/O error instead.
        fprintf(stderr, "EmulatedUsbDevice %s: %s\n", pSelf->m_strDevNode.c_str(), e.what());
        result = -EIO;
    }
    // A negative result is a negated errno: -ENODEV completes with -1 and errno ENODEV. Results of
    // 0 or more are passed through.
    if (result < 0)
        umockdev_ioctl_client_complete(client, -1, static_cast<int>(-result));
    else
        umockdev_ioctl_client_complete(client, result, 0);
    return TRUE;
}

long EmulatedUsbDevice::HandleLocked(unsigned long request, UMockdevIoctlData* pArg)
{
    Usbfs kind;
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
        kind = Usbfs::GetCapabilities;
        break;
    case USBDEVFS_GETDRIVER:
        kind = Usbfs::GetDriver;
        break;
    // USBDEVFS_IOCTL is counted as Disconnect; below, only its USBDEVFS_DISCONNECT sub-command is
    // acted on.
    case USBDEVFS_IOCTL:
        kind = Usbfs::Disconnect;
        break;
    case USBDEVFS_CLAIMINTERFACE:
        kind = Usbfs::Claim;
        break;
    case USBDEVFS_RELEASEINTERFACE:
        kind = Usbfs::Release;
        break;
    case USBDEVFS_RESET:
        kind = Usbfs::Reset;
        break;
    case USBDEVFS_CLEAR_HALT:
        kind = Usbfs::ClearHalt;
        break;
    case USBDEVFS_SUBMITURB:
        kind = Usbfs::Submit;
        break;
    case USBDEVFS_DISCARDURB:
        kind = Usbfs::Discard;
        break;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        // Reaps are neither counted nor subject to FailRequest; an unplugged device answers
        // ENODEV.
        return m_bUnplugged ? -ENODEV : Reap(pArg);
    default:
        return -ENOTTY;
    }
    // Counting comes before the unplug and failure checks, so Count includes requests that then
    // failed.
    ++m_counts[kind];
    if (m_bUnplugged)
        return -ENODEV;
    // Submit checks its own failure after resolving the urb, so that it can release the references
    // it took.
    if (kind != Usbfs::Submit) {
        auto failure = m_failures.find(kind);
        if (failure != m_failures.end())
            return -failure->second;
    }

    switch (kind) {
    case Usbfs::GetCapabilities: {
        UMockdevIoctlData* pCaps = Resolve(pArg, 0, sizeof(uint32_t));
        memcpy(pCaps->data, &kCapabilities, sizeof kCapabilities);
        g_object_unref(pCaps);
        return 0;
    }
    case Usbfs::GetDriver: {
        UMockdevIoctlData* pData = Resolve(pArg, 0, sizeof(usbdevfs_getdriver));
        auto* pDriver = reinterpret_cast<usbdevfs_getdriver*>(pData->data);
        long result = -ENODATA;
        // ENODATA is returned when the interface is out of range or has no driver, as after a
        // Disconnect.
        if (pDriver->interface < m_drivers.size() && !m_drivers[pDriver->interface].empty()) {
            snprintf(pDriver->driver, sizeof pDriver->driver, "%s", m_drivers[pDriver->interface].c_str());
            result = 0;
        }
        g_object_unref(pData);
        return result;
    }
    case Usbfs::Disconnect: {
        UMockdevIoctlData* pData = Resolve(pArg, 0, sizeof(usbdevfs_ioctl));
        const usbdevfs_ioctl command = *reinterpret_cast<usbdevfs_ioctl*>(pData->data);
        g_object_unref(pData);
        if (command.ioctl_code != static_cast<int>(USBDEVFS_DISCONNECT))
            return -ENOTTY;
        const auto iInterface = static_cast<size_t>(command.ifno);
        if (iInterface >= m_drivers.size() || m_drivers[iInterface].empty())
            return -ENODATA;
        // Clearing the name is what lets a later Claim on this interface succeed instead of
        // getting EBUSY.
        m_drivers[iInterface].clear();
        return 0;
    }
    case Usbfs::Claim: {
        const unsigned int iInterface = ReadUInt(pArg);
        if (iInterface >= m_claimed.size())
            return -ENOENT;
        if (!m_drivers[iInterface].empty())
            return -EBUSY;  // a kernel driver still holds it
        m_claimed[iInterface] = true;
        return 0;
    }
    case Usbfs::Release: {
        const unsigned int iInterface = ReadUInt(pArg);
        if (iInterface >= m_claimed.size() || !m_claimed[iInterface])
            return -EINVAL;
        m_claimed[iInterface] = false;
        return 0;
    }
    case Usbfs::Reset:
        return 0;
    case Usbfs::ClearHalt:
        // The endpoint is kept as the low byte of the unsigned int argument.
        m_clearedHalts.push_back(static_cast<uint8_t>(ReadUInt(pArg)));
        return 0;
    case Usbfs::Submit:
        return Submit(pArg);
    case Usbfs::Discard:
        return Discard(pArg);
    }
    return -ENOTTY;
}

long EmulatedUsbDevice::Submit(UMockdevIoctlData* pArg)
{
    // Taken before resolving, which points the argument at a local copy.
    const unsigned long clientAddress = PointerValue(pArg);
    Urb urb{Resolve(pArg, 0, sizeof(usbdevfs_urb)), nullptr, clientAddress};
    usbdevfs_urb* pUrb = UrbOf(urb.pUrb);
    // The buffer is resolved only when the length is nonzero; Release skips a null pBuffer.
    if (pUrb->buffer_length > 0)
        urb.pBuffer = Resolve(urb.pUrb, offsetof(usbdevfs_urb, buffer), static_cast<size_t>(pUrb->buffer_length));

    auto failure = m_failures.find(Usbfs::Submit);
    if (failure != m_failures.end()) {
        Release(urb);
        return -failure->second;
    }
    // Control urbs are handled before the direction check; for the rest, a clear bit 7 of the
    // endpoint means OUT.
    if (pUrb->type == USBDEVFS_URB_TYPE_CONTROL)
        return SubmitControl(urb);
    if ((pUrb->endpoint & 0x80) == 0)
        return SubmitBulkOut(urb);

    // Only a FailSubmit at the front fails the submission itself, and it is used up. Other steps
    // are left for AnswerPendingIn.
    if (!m_inSteps.empty() && m_inSteps.front().kind == TransferStep::Kind::FailSubmit) {
        const int iError = m_inSteps.front().iError;
        m_inSteps.pop_front();
        Release(urb);
        return -iError;
    }
    // The Urb carries its references into the pending list; Discard or a later answer moves it on.
    m_pendingIn.push_back(urb);
    AnswerPendingIn();
    return 0;
}

long EmulatedUsbDevice::SubmitControl(Urb& urb)
{
    usbdevfs_urb* pUrb = UrbOf(urb.pUrb);
    if (static_cast<size_t>(pUrb->buffer_length) < kSetupLength) {
        Release(urb);
        return -EINVAL;
    }
    uint8_t* pBuffer = urb.pBuffer->data;
    const uint8_t bRequestType = pBuffer[0];
    const uint8_t bRequest = pBuffer[1];
    const uint8_t bDescriptorIndex = pBuffer[2];
    const uint8_t bDescriptorType = pBuffer[3];
    // wLength is bytes 6 and 7 of the setup packet, low byte first: 0xFF, 0x00 gives 255.
    const size_t wLength = static_cast<size_t>(pBuffer[6] | (pBuffer[7] << 8));

    std::vector<uint8_t> answer;
    // Only a standard device-to-host GET_DESCRIPTOR for strings is answered. Index 0 gives the
    // language list, holding the one id 0x0409.
    if (bRequestType == 0x80 && bRequest == kRequestGetDescriptor && bDescriptorType == kDescriptorTypeString) {
        if (bDescriptorIndex == 0)
            answer = StringDescriptor(std::u16string(1, static_cast<char16_t>(kLanguageEnglishUs)));
        else if (bDescriptorIndex == ManufacturerIndex(m_model))
            answer = StringDescriptor(Utf16(*m_model.manufacturer));
        else if (bDescriptorIndex == ProductIndex(m_model))
            answer = StringDescriptor(Utf16(*m_model.product));
        else if (bDescriptorIndex == SerialIndex(m_model))
            answer = StringDescriptor(Utf16(*m_model.serial));
    }
    if (answer.empty()) {
        Complete(urb, -EPIPE, 0);  // a request the device does not know: stall
        return 0;
    }
    // The copy is limited by wLength, the room after the setup packet, and the answer. For
    // example, wLength 255 with a buffer of 8 + 64 gives room 64, and a 22-byte answer copies 22.
    const size_t room = std::min(wLength, static_cast<size_t>(pUrb->buffer_length) - kSetupLength);
    const size_t n = std::min(room, answer.size());
    memcpy(pBuffer + kSetupLength, answer.data(), n);
    Complete(urb, 0, static_cast<int>(n));
    return 0;
}

long EmulatedUsbDevice::SubmitBulkOut(Urb& urb)
{
    const auto length = static_cast<size_t>(UrbOf(urb.pUrb)->buffer_length);
    // The length is recorded before the step is known, so it is kept for failing transfers too.
    if (!m_bForgetWrites)
        m_outLengths.push_back(length);
    // With no script left, a transfer takes whatever AcceptAll allows.
    TransferStep step = TransferStep::AcceptAll();
    if (!m_outSteps.empty()) {
        step = m_outSteps.front();
        m_outSteps.pop_front();
    }
    switch (step.kind) {
    // FailSubmit makes the ioctl itself fail and keeps no urb. FailStatus lets the submission
    // succeed and shows the error when the urb is reaped.
    case TransferStep::Kind::FailSubmit:
        Release(urb);
        return -step.iError;
    case TransferStep::Kind::FailStatus:
        Complete(urb, -step.iError, 0);
        return 0;
    case TransferStep::Kind::Accept:
    case TransferStep::Kind::Answer: {
        // An Accept of 10 bytes on a 64-byte transfer completes with actual_length 10; only those
        // 10 are recorded and echoed.
        const size_t n = std::min(step.iBytes, length);
        if (n > 0) {
            if (!m_bForgetWrites)
                m_written.insert(m_written.end(), urb.pBuffer->data, urb.pBuffer->data + n);
            if (m_bEcho)
                m_inSteps.push_back(TransferStep::Answer({urb.pBuffer->data, urb.pBuffer->data + n}));
        }
        Complete(urb, 0, static_cast<int>(n));
        return 0;
    }
    }
    return 0;
}

long EmulatedUsbDevice::Discard(UMockdevIoctlData* pArg)
{
    // The client's urb address is what Submit stored before resolving, so it identifies the
    // pending urb.
    const unsigned long address = PointerValue(pArg);
    auto it = std::find_if(m_pendingIn.begin(), m_pendingIn.end(),
                           [address](const Urb& urb) { return urb.clientAddress == address; });
    if (it == m_pendingIn.end())
        return -EINVAL;  // already completed: usbfs cannot find it any more
    Urb urb = *it;
    m_pendingIn.erase(it);
    // A discarded urb is completed with ENOENT, and the client must still reap it.
    Complete(urb, -ENOENT, 0);
    return 0;
}

long EmulatedUsbDevice::Reap(UMockdevIoctlData* pArg)
{
    // Answering first lets steps queued after the IN submission reach it on the next reap.
    AnswerPendingIn();
    if (m_completed.empty())
        return -EAGAIN;
    Urb urb = m_completed.front();
    m_completed.pop_front();
    UMockdevIoctlData* pSlot = Resolve(pArg, 0, sizeof(void*));
    // The client's slot is set to the resolved urb. The references are released right after, as
    // the urb leaves the completed queue.
    umockdev_ioctl_data_set_ptr(pSlot, 0, urb.pUrb);
    g_object_unref(pSlot);
    Release(urb);
    return 0;
}

void EmulatedUsbDevice::AnswerPendingIn()
{
    // Each pass pairs the oldest pending urb with the front step, until one of the two queues runs
    // out.
    while (!m_pendingIn.empty() && !m_inSteps.empty()) {
        Urb urb = m_pendingIn.front();
        m_pendingIn.pop_front();
        TransferStep& step = m_inSteps.front();
        if (step.kind != TransferStep::Kind::Answer) {
            // Any step other than Answer completes with no data: FailStatus with its error, and
            // every other kind with status 0.
            Complete(urb, step.kind == TransferStep::Kind::FailStatus ? -step.iError : 0, 0);
            m_inSteps.pop_front();
            continue;
        }
        const size_t n = std::min(step.bytes.size(), static_cast<size_t>(UrbOf(urb.pUrb)->buffer_length));
        if (n > 0)
            memcpy(urb.pBuffer->data, step.bytes.data(), n);
        // For example, a 100-byte answer on 64-byte transfers gives 64 to the first, and the
        // remaining 36 stay at the front for the next.
        step.bytes.erase(step.bytes.begin(), step.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        if (step.bytes.empty())
            m_inSteps.pop_front();  // what the transfer could not take waits for the next one
        Complete(urb, 0, static_cast<int>(n));
    }
}

// The Urb is moved by value into m_completed together with its references; nothing is released
// here.
void EmulatedUsbDevice::Complete(Urb urb, int iStatus, int iActualLength)
{
    usbdevfs_urb* pUrb = UrbOf(urb.pUrb);
    pUrb->status = iStatus;
    pUrb->actual_length = iActualLength;
    m_completed.push_back(urb);
}

void EmulatedUsbDevice::Release(Urb& urb)
{
    if (urb.pBuffer != nullptr)
        g_object_unref(urb.pBuffer);
    if (urb.pUrb != nullptr)
        g_object_unref(urb.pUrb);
    // The pointers are set to null, so releasing the same Urb again does nothing.
    urb.pBuffer = nullptr;
    urb.pUrb = nullptr;
}
}  // namespace usbtest
