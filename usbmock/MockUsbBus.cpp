// glib before Qt: Qt's `signals` keyword would clash with glib's structures.
#include <umockdev.h>

#include "MockUsbBus.h"

#include "UsbTransport.h"

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

namespace seiran::usbmock {

namespace {

// What a current kernel reports for a high-speed host controller.
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION
    | USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

// A control URB's buffer starts with the 8-byte setup packet, and the data stage follows it.
constexpr int kSetupBytes = 8;
// USB bmRequestType for a vendor request to the device, host to device.
constexpr std::uint8_t kVendorOutType = 0x40;
// The same request type with the direction bit set, device to host.
constexpr std::uint8_t kVendorInType = 0xC0;

// Device, configuration, interface and the four bulk endpoint descriptors of an instrument
// (512-byte packets, high speed), as sysfs shows them in "descriptors".
std::vector<std::uint8_t> descriptors(std::uint16_t vendorId, std::uint16_t productId)
{
    // Multi-byte fields are little-endian, so each ID goes low byte first. The configuration's
    // total length, 9 + 9 + 4 * 7 = 46, counts the configuration and interface descriptors plus
    // four 7-byte endpoint descriptors.
    std::vector<std::uint8_t> d = {
        18, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 64,
        std::uint8_t(vendorId), std::uint8_t(vendorId >> 8), std::uint8_t(productId), std::uint8_t(productId >> 8),
        0x00, 0x01, 0, 0, 0, 1,
        9, 0x02, 9 + 9 + 4 * 7, 0, 1, 1, 0, 0x80, 50,
        9, 0x04, 0, 0, 4, 0xFF, 0x00, 0x00, 0,
    };
    // Bit 7 of the address marks an IN endpoint, so 0x02 and 0x06 are OUT and 0x85 and 0x86 are
    // IN, the split onIoctl makes with endpoint & 0x80.
    for (const std::uint8_t endpoint : {0x02, 0x06, 0x85, 0x86}) {
        const std::uint8_t ep[] = {7, 0x05, endpoint, 0x02, 0x00, 0x02, 0};
        d.insert(d.end(), std::begin(ep), std::end(ep));
    }
    return d;
}

// Lowercase hex with no separators, e.g. {0x12, 0x01} gives "1201", for the H: line built in
// attach.
std::string hex(std::span<const std::uint8_t> bytes)
{
    std::string out;
    // Two digits plus the terminating NUL that snprintf writes.
    char two[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// Frees whatever GError a umockdev call leaves on any return path. The message itself is never
// read.
struct GErrorText {
    GError* error = nullptr;
    ~GErrorText()
    {
        if (error)
            g_error_free(error);
    }
};

} // namespace

// An URB the instrument has answered, waiting to be reaped.
struct Reapable {
    // Reference taken with g_object_ref at submit, or moved over from inFlight. Reaping or the bus
    // destructor releases it.
    UMockdevIoctlData* urb = nullptr; // owned reference
    // Negative errno or 0, written into the URB's status field when it is reaped.
    int status = 0;
    int actualLength = 0;
};

// One mocked device. onIoctl gets it as signal user data and reaches the shared mutex and hook
// through bus.
struct MockUsbBus::Device {
    MockUsbBus::Impl* bus = nullptr;
    UsbTransport* instrument = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    std::string devnode;
    std::string syspath;

    // Guarded by the bus's mutex.
    bool gone = false;
    // Answered URBs in completion order. Each reap takes the front one.
    std::deque<Reapable> done;
    std::vector<UMockdevIoctlData*> inFlight; // NAKed: owned references until discarded
    MockDeviceCounters counters;
};

// State shared between the worker thread serving ioctls and the thread that calls the public
// methods.
struct MockUsbBus::Impl {
    UMockdevTestbed* testbed = nullptr;
    std::vector<std::unique_ptr<Device>> devices;
    std::function<void(std::chrono::nanoseconds)> beforeTransfer;
    // Starts at construction, so the first transfer's idle time counts from when the bus was made.
    std::chrono::steady_clock::time_point lastTransferEnd = std::chrono::steady_clock::now();
    // Mutable so that the const counters() and unplugged() can lock it.
    mutable std::mutex mutex;

    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user);
};

namespace {

// Completes the ioctl with result -1 and `error` as its errno.
void completeWithError(UMockdevIoctlClient* client, int error)
{
    umockdev_ioctl_client_complete(client, -1, error);
}

// The URB of a SUBMITURB and its buffer, resolved into local memory.
struct SubmittedUrb {
    // Both references are dropped by the destructor on every return path of SUBMITURB. buffer
    // stays null for a zero-length transfer.
    UMockdevIoctlData* urb = nullptr;
    UMockdevIoctlData* buffer = nullptr;

    ~SubmittedUrb()
    {
        if (buffer)
            g_object_unref(buffer);
        if (urb)
            g_object_unref(urb);
    }
    usbdevfs_urb* fields() const { return reinterpret_cast<usbdevfs_urb*>(urb->data); }
    std::span<std::uint8_t> bytes() const
    {
        // An empty span when there is no buffer, so a zero-length transfer reaches the instrument
        // with no bytes.
        return buffer ? std::span<std::uint8_t>(buffer->data, std::size_t(buffer->data_len)) : std::span<std::uint8_t>();
    }
};

} // namespace

// Every case completes the client exactly once and returns TRUE to mark the ioctl handled. The
// mutex is held throughout, except while the beforeTransfer hook runs.
gboolean MockUsbBus::Impl::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user)
{
    auto* device = static_cast<Device*>(user);
    Impl& bus = *device->bus;
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::unique_lock lock(bus.mutex);

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        GErrorText e;
        // Resolves the 4-byte word the argument points to. A failure maps to EFAULT, as for a bad
        // user pointer.
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), &e.error);
        if (!caps) {
            completeWithError(client, EFAULT);
            return TRUE;
        }
        const std::uint32_t value = kCapabilities;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&value), sizeof value, caps->data);
        g_object_unref(caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        // No kernel driver is bound to the interface.
        completeWithError(client, device->gone ? ENODEV : ENODATA);
        return TRUE;
    // Accepted with no effect on the instrument; only a gone device refuses them, and clear-halts
    // are counted.
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET:
    case USBDEVFS_CLEAR_HALT:
        if (device->gone) {
            completeWithError(client, ENODEV);
            return TRUE;
        }
        if (request == USBDEVFS_CLEAR_HALT)
            ++device->counters.clearHalts;
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;

    case USBDEVFS_SUBMITURB: {
        if (device->gone) {
            completeWithError(client, ENODEV);
            return TRUE;
        }
        GErrorText e;
        SubmittedUrb submitted;
        submitted.urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &e.error);
        if (!submitted.urb) {
            completeWithError(client, EFAULT);
            return TRUE;
        }
        usbdevfs_urb* urb = submitted.fields();
        // A negative length is rejected before it is cast to size_t, where it would become huge.
        if (urb->buffer_length < 0) {
            completeWithError(client, EINVAL);
            return TRUE;
        }
        if (urb->buffer_length > 0) {
            // The data pointer lives inside the URB, so it is resolved at the offset of the buffer
            // field, for buffer_length bytes.
            submitted.buffer = umockdev_ioctl_data_resolve(submitted.urb, offsetof(usbdevfs_urb, buffer),
                                                           std::size_t(urb->buffer_length), &e.error);
            if (!submitted.buffer) {
                completeWithError(client, EFAULT);
                return TRUE;
            }
        }
        // The hook is copied under the lock and run without it, so it may block or call back into
        // the bus. Example: a transfer ending 1.4 ms earlier gives idle of about 1.4 ms.
        if (const auto hook = bus.beforeTransfer) {
            const auto idle = std::chrono::steady_clock::now() - bus.lastTransferEnd;
            lock.unlock();
            hook(idle);
            lock.lock();
        }
        UsbTransport& instrument = *device->instrument;
        const std::span<std::uint8_t> bytes = submitted.bytes();
        int status = 0;
        // -2 is an internal marker for a stall, turned into -EPIPE below.
        int actual = -1; // -1: no answer (NAK)
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
            if (bytes.size() < std::size_t(kSetupBytes)) {
                status = -EINVAL;
                actual = 0;
            } else {
                const std::uint8_t type = bytes[0];
                const int requestCode = bytes[1];
                // wLength sits in setup bytes 6 and 7, low byte first, and is clipped to what
                // follows the setup packet. Example: a 12-byte buffer with wLength 64 gives length
                // 4.
                const std::size_t length = std::min<std::size_t>(bytes[6] | (bytes[7] << 8), bytes.size() - kSetupBytes);
                const std::span<std::uint8_t> data = bytes.subspan(kSetupBytes, length);
                if (type == kVendorOutType) {
                    ++device->counters.controlOut;
                    device->counters.bytesOut += std::int64_t(length);
                    // A refused vendor OUT stalls instead of going unanswered.
                    actual = instrument.vendorOut(requestCode, data) ? int(length) : -2;
                } else if (type == kVendorInType) {
                    ++device->counters.controlIn;
                    const int got = instrument.vendorIn(requestCode, data);
                    // Any negative result stalls, and 0 is a completed transfer with no data.
                    // Since every control branch ends at >= 0 or -2, a control transfer is never
                    // left unanswered.
                    actual = got >= 0 ? got : -2;
                    if (got > 0)
                        device->counters.bytesIn += got;
                } else {
                    actual = -2;
                }
                if (actual == -2) {
                    // The device refuses the request in its status stage.
                    ++device->counters.stalled;
                    status = -EPIPE;
                    actual = 0;
                }
            }
        } else if (urb->type == USBDEVFS_URB_TYPE_BULK) {
            const int endpoint = urb->endpoint;
            if (endpoint & 0x80) {
                ++device->counters.bulkIn;
                // readPipe's result is the actual length. A negative result leaves the URB
                // unanswered.
                actual = instrument.readPipe(endpoint, bytes);
                if (actual > 0)
                    device->counters.bytesIn += actual;
            } else {
                ++device->counters.bulkOut;
                // If writePipe refuses, actual stays -1 and the URB is left unanswered. If it
                // accepts, the whole buffer counts as sent.
                if (instrument.writePipe(endpoint, bytes)) {
                    actual = int(bytes.size());
                    device->counters.bytesOut += actual;
                }
            }
        } else {
            // URB types other than control and bulk complete at once with -EINVAL.
            status = -EINVAL;
            actual = 0;
        }

        // Checked after the instrument was called, so a transfer during which it left ends with
        // -ESHUTDOWN whatever it returned. gone then makes later ioctls fail with ENODEV.
        if (instrument.instrumentGone()) {
            // Pulled out with the transfer under way: the host controller flushes it.
            device->gone = true;
            device->done.push_back({static_cast<UMockdevIoctlData*>(g_object_ref(submitted.urb)), -ESHUTDOWN, 0});
        } else if (actual < 0) {
            ++device->counters.nakked;
            device->inFlight.push_back(static_cast<UMockdevIoctlData*>(g_object_ref(submitted.urb)));
        } else {
            // An extra reference, because SubmittedUrb drops its own when this case returns.
            device->done.push_back({static_cast<UMockdevIoctlData*>(g_object_ref(submitted.urb)), status, actual});
        }
        // The submit is taken (and an IN buffer filled) now; the transfer's end is what reaping
        // returns.
        umockdev_ioctl_client_complete(client, 0, 0);
        // Set for unanswered transfers too, so the next idle time counts from this submit.
        bus.lastTransferEnd = std::chrono::steady_clock::now();
        return TRUE;
    }

    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        // Both reap forms return EAGAIN at once when nothing is done; the blocking form does not
        // wait here. Once the device is gone and the queue is drained, they report ENODEV.
        if (device->done.empty()) {
            completeWithError(client, device->gone ? ENODEV : EAGAIN);
            return TRUE;
        }
        GErrorText e;
        // The pointer-sized word through which the reaped URB is handed back.
        UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), &e.error);
        if (!slot) {
            completeWithError(client, EFAULT);
            return TRUE;
        }
        const Reapable reaped = device->done.front();
        device->done.pop_front();
        auto* urb = reinterpret_cast<usbdevfs_urb*>(reaped.urb->data);
        // Status and length are written into the URB only now, at reap time. The slot is then made
        // to refer to it.
        urb->status = reaped.status;
        urb->actual_length = reaped.actualLength;
        umockdev_ioctl_data_set_ptr(slot, 0, reaped.urb);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(slot);
        // Releases the reference taken at submit or discard time.
        g_object_unref(reaped.urb);
        return TRUE;
    }

    case USBDEVFS_DISCARDURB: {
        // The argument is the URB's address itself, matched against each unanswered URB's client
        // address. Answered URBs cannot be found here and give EINVAL.
        const auto address = *reinterpret_cast<const gulong*>(arg->data);
        const auto it = std::find_if(device->inFlight.begin(), device->inFlight.end(),
                                     [&](UMockdevIoctlData* urb) { return urb->client_addr == address; });
        if (it == device->inFlight.end()) {
            completeWithError(client, EINVAL);
            return TRUE;
        }
        ++device->counters.discarded;
        // The reference moves from inFlight to done without a new ref, so the reap releases it
        // once.
        device->done.push_back({*it, -ENOENT, 0});
        device->inFlight.erase(it);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    default:
        // An ioctl not listed above gets ENOTTY, or ENODEV once the device is gone.
        completeWithError(client, device->gone ? ENODEV : ENOTTY);
        return TRUE;
    }
}

MockUsbBus::MockUsbBus()
    : d(std::make_unique<Impl>())
{
    // May leave testbed null; ready() reports that, and the other methods then do nothing.
    d->testbed = umockdev_testbed_new();
}

MockUsbBus::~MockUsbBus()
{
    // Handlers are released before the test bed, and the URBs still queued after it.
    for (const auto& device : d->devices) {
        if (device->handler)
            g_object_unref(device->handler);
    }
    if (d->testbed)
        g_object_unref(d->testbed);
    for (const auto& device : d->devices) {
        for (const Reapable& r : device->done)
            g_object_unref(r.urb);
        for (UMockdevIoctlData* urb : device->inFlight)
            g_object_unref(urb);
    }
}

bool MockUsbBus::ready() const
{
    return d->testbed != nullptr;
}

// Copies the glib string and frees it; empty when there is no test bed.
std::string MockUsbBus::rootDir() const
{
    if (!d->testbed)
        return {};
    gchar* dir = umockdev_testbed_get_root_dir(d->testbed);
    std::string out = dir ? dir : "";
    g_free(dir);
    return out;
}

// Returns -1 on failure. The bus number is the index plus one: the third device gets index 2,
// /dev/bus/usb/003/001 and /sys/devices/usb3.
int MockUsbBus::attach(UsbTransport& instrument, std::uint16_t vendorId, std::uint16_t productId)
{
    if (!d->testbed)
        return -1;
    auto device = std::make_unique<Device>();
    device->bus = d.get();
    device->instrument = &instrument;
    const int index = int(d->devices.size());
    const int busNumber = index + 1;
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/001", busNumber);
    device->devnode = node;
    device->syspath = "/sys/devices/usb" + std::to_string(busNumber);

    device->handler = umockdev_ioctl_base_new();
    // The Device lives on the heap behind a unique_ptr, so this user-data pointer stays valid
    // after the move into devices.
    g_signal_connect_after(device->handler, "handle-ioctl", G_CALLBACK(&Impl::onIoctl), device.get());
    // The handler first, so the device answers as soon as it shows up.
    GErrorText e;
    if (!umockdev_testbed_attach_ioctl(d->testbed, node, device->handler, &e.error))
        return -1;

    char busText[16];
    std::snprintf(busText, sizeof busText, "%03d", busNumber);
    // udev record text: P is the sysfs path, N the node name without its 5-character "/dev/"
    // prefix, E the properties, A the attributes (with "\\n" as an escaped newline in the value)
    // and H the binary descriptors in hex.
    const std::string text = std::string("P: /devices/usb") + std::to_string(busNumber) + "\n"
        + "N: " + (node + 5) + "\n"
        + "E: SUBSYSTEM=usb\nE: DRIVER=usb\nE: DEVTYPE=usb_device\n"
        + "E: BUSNUM=" + busText + "\nE: DEVNUM=001\n"
        + "E: DEVNAME=" + node + "\n"
        + "A: busnum=" + std::to_string(busNumber) + "\\n\n"
        + "A: devnum=1\\n\n"
        + "A: bConfigurationValue=1\\n\n"
        + "A: speed=480\\n\n"
        + "H: descriptors=" + hex(descriptors(vendorId, productId)) + "\n";
    if (!umockdev_testbed_add_from_string(d->testbed, text.c_str(), &e.error))
        return -1;
    // The instrument is opened before the device is listed. onIoctl works from its user-data
    // pointer, and the lock guards only the vector.
    instrument.open();
    std::lock_guard lock(d->mutex);
    d->devices.push_back(std::move(device));
    return index;
}

// An out-of-range index is ignored, and a second unplug of the same device does nothing.
void MockUsbBus::unplug(int index)
{
    if (index < 0 || index >= int(d->devices.size()))
        return;
    Device& device = *d->devices[std::size_t(index)];
    {
        std::lock_guard lock(d->mutex);
        if (device.gone)
            return;
        device.gone = true;
        // What was waiting for the device ends as the host controller flushes it.
        for (UMockdevIoctlData* urb : device.inFlight)
            device.done.push_back({urb, -ESHUTDOWN, 0});
        // Unanswered URBs move to done with -ESHUTDOWN, so the program reaps them before it gets
        // ENODEV.
        device.inFlight.clear();
    }
    // Sent outside the lock, after gone is already set.
    umockdev_testbed_uevent(d->testbed, device.syspath.c_str(), "remove");
    umockdev_testbed_remove_device(d->testbed, device.syspath.c_str());
}

bool MockUsbBus::unplugged(int index) const
{
    std::lock_guard lock(d->mutex);
    return index >= 0 && index < int(d->devices.size()) && d->devices[std::size_t(index)]->gone;
}

void MockUsbBus::setBeforeTransfer(std::function<void(std::chrono::nanoseconds)> hook)
{
    std::lock_guard lock(d->mutex);
    d->beforeTransfer = std::move(hook);
}

// Returns a copy taken under the lock, or all zeros for an unknown index.
MockDeviceCounters MockUsbBus::counters(int index) const
{
    std::lock_guard lock(d->mutex);
    if (index < 0 || index >= int(d->devices.size()))
        return {};
    return d->devices[std::size_t(index)]->counters;
}

} // namespace seiran::usbmock
