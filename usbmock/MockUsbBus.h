#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace seiran {
class UsbTransport;
}

namespace seiran::usbmock {

// What one mocked device has carried, for tests and the benchmark.
struct MockDeviceCounters {
    int bulkOut = 0;
    int bulkIn = 0;
    int controlOut = 0;
    int controlIn = 0;
    int nakked = 0;        // transfers left unanswered (the host times out)
    int stalled = 0;       // control requests refused with a stall
    int discarded = 0;     // URBs the host cancelled
    int clearHalts = 0;
    std::int64_t bytesIn = 0;
    std::int64_t bytesOut = 0;
};

// A USB bus of mocked devices on a umockdev test bed. Each device has a node under
// /dev/bus/usb and a sysfs entry with its descriptors, and answers the usbdevfs ioctls of the
// programs that run with umockdev's preload library (libusb's submit, reap and discard of URBs,
// claim, clear-halt) by handing every transfer to the instrument behind it:
// - bulk OUT to writePipe, bulk IN to readPipe, vendor control requests (0x40, 0xC0) to
//   vendorOut and vendorIn; any other control request stalls;
// - a transfer the instrument does not take is left unanswered, as a device that NAKs, so the
//   host's time-out ends it;
// - once the instrument has left the bus (instrumentGone(), or unplug()), the transfer under way
//   ends with -ESHUTDOWN and every later ioctl fails with ENODEV, as the kernel reports a
//   disconnect.
// The ioctls are served on the test bed's worker thread; the instrument is touched only there
// while a program runs.
class MockUsbBus {
public:
    MockUsbBus();
    ~MockUsbBus();
    MockUsbBus(const MockUsbBus&) = delete;
    MockUsbBus& operator=(const MockUsbBus&) = delete;

    // Whether the test bed could be made.
    bool ready() const;
    // The test bed's root folder (UMOCKDEV_DIR of the programs that use the bus).
    std::string rootDir() const;

    // Plugs in a device with `vendorId` and `productId` that forwards to `instrument` (which must
    // outlive the bus); returns its index, from 0. Each device gets a bus of its own: the first
    // is /dev/bus/usb/001/001.
    int attach(UsbTransport& instrument, std::uint16_t vendorId, std::uint16_t productId);
    // Pulls the device out: as when its instrument leaves the bus, and it leaves sysfs too.
    void unplug(int index);
    bool unplugged(int index) const;

    // Runs on the worker thread before each transfer reaches an instrument, with the time the
    // bus has been idle since the last transfer ended (the launcher moves the instruments' clock
    // on by it).
    void setBeforeTransfer(std::function<void(std::chrono::nanoseconds idle)> hook);

    MockDeviceCounters counters(int index) const;

private:
    struct Device;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace seiran::usbmock
