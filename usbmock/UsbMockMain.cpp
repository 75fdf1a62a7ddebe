// seiran-usb-mock: runs a program against simulated instruments behind mocked USB devices, so
// that it reaches them through libusb and the kernel's usbdevfs interface (emulated by umockdev)
// exactly as it would reach real ones.

#include "LibusbPath.h"
#include "ManualClock.h"
#include "MockUsbBus.h"
#include "SimFaults.h"
#include "SimulatedInstrument.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace seiran;

namespace {

constexpr int kUsage = 2;

void usage()
{
    std::fprintf(stderr,
                 "usage: seiran-usb-mock [--instruments N] [--sim-fault KIND@POINT] [--verbose] MODEL -- COMMAND [ARGS...]\n"
                 "  MODEL: a simulated instrument, 1 to 13 or a model name (TK-C4); it is plugged in\n"
                 "  with vendor ID %04x and its type as product ID, and COMMAND runs with umockdev's\n"
                 "  preload library, so libusb finds it under /dev/bus/usb.\n"
                 "  --instruments N: N such instruments, 1 to 8, each on a bus of its own.\n"
                 "  --sim-fault: %s (on the first instrument).\n"
                 "  --verbose: at the end, what crossed each mocked device.\n",
                 unsigned(InstrumentVendorId), std::string(sim::faultPlanSyntax()).c_str());
}

// `name` with `value` put in front of what it holds, joined by `separator`.
void prependEnv(const char* name, const std::string& value, char separator)
{
    const char* old = std::getenv(name);
    const std::string joined = old && *old ? value + separator + old : value;
    ::setenv(name, joined.c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    int instruments = 1;
    bool verbose = false;
    std::string fault;
    std::string modelText;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--instruments" && i + 1 < argc) {
            instruments = std::atoi(argv[++i]);
        } else if (a == "--sim-fault" && i + 1 < argc) {
            fault = argv[++i];
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (modelText.empty() && a.rfind("--", 0) != 0) {
            modelText = a;
        } else {
            usage();
            return kUsage;
        }
    }
    if (modelText.empty() || i >= argc || instruments < 1 || instruments > 8) {
        usage();
        return kUsage;
    }
    const sim::SimulatedModel* model = sim::findSimulatedModel(modelText);
    if (!model) {
        std::fprintf(stderr, "seiran-usb-mock: no simulated instrument '%s' (1 to 13 or a model name)\n", modelText.c_str());
        return kUsage;
    }
    std::optional<sim::FaultPlan> plan;
    if (!fault.empty()) {
        plan = sim::parseFaultPlan(fault);
        if (!plan) {
            std::fprintf(stderr, "seiran-usb-mock: unknown --sim-fault '%s': %s\n", fault.c_str(),
                         std::string(sim::faultPlanSyntax()).c_str());
            return kUsage;
        }
    }

    // The instruments run on their millisecond clock, which moves on by the time the bus has been
    // idle between two transfers, to the nearest millisecond: by what the program waited or
    // slept, as a real instrument's time passes while the program waits for it. The transfers of
    // one burst reach the instrument at one instant, as they do in-process with --simulate, so a
    // capture does not depend on where a millisecond happens to end within a burst.
    ManualClock clock;
    std::vector<std::unique_ptr<sim::SimInstrument>> simulated;
    for (int n = 0; n < instruments; ++n) {
        simulated.push_back(sim::makeSimulatedInstrument(model->deviceType, &clock));
        simulated.back()->setRecording(false);
    }
    if (plan)
        simulated.front()->armFault(*plan);

    usbmock::MockUsbBus bus;
    if (!bus.ready()) {
        std::fprintf(stderr, "seiran-usb-mock: the umockdev test bed could not be made\n");
        return 1;
    }
    bus.setBeforeTransfer([&](std::chrono::nanoseconds idle) {
        const std::int64_t ms = (idle.count() + 500000) / 1000000;
        if (ms > 0)
            clock.advance(int(std::min<std::int64_t>(ms, 24 * 3600 * 1000)));
    });
    for (auto& instrument : simulated) {
        if (bus.attach(*instrument, InstrumentVendorId, std::uint16_t(model->deviceType)) < 0) {
            std::fprintf(stderr, "seiran-usb-mock: the mocked device could not be added\n");
            return 1;
        }
    }

    // The test bed has set UMOCKDEV_DIR in our environment; the program inherits it with the
    // preload library. A sanitizer build of the program tolerates a library loaded before it.
    prependEnv("LD_PRELOAD", "libumockdev-preload.so.0", ':');
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan && *asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0").c_str(), 1);

    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("seiran-usb-mock: fork");
        return 1;
    }
    if (child == 0) {
        ::execvp(argv[i], argv + i);
        std::fprintf(stderr, "seiran-usb-mock: cannot run %s: %s\n", argv[i], std::strerror(errno));
        ::_exit(127);
    }
    // Ctrl+C reaches the program, which ends; the bus stays until then.
    std::signal(SIGINT, SIG_IGN);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("seiran-usb-mock: waitpid");
            return 1;
        }
    }
    if (verbose) {
        for (int n = 0; n < instruments; ++n) {
            const usbmock::MockDeviceCounters c = bus.counters(n);
            std::fprintf(stderr,
                         "seiran-usb-mock: instrument %d: bulk out %d (%lld bytes), bulk in %d (%lld bytes), vendor out %d, "
                         "vendor in %d, stalled %d, unanswered %d, cancelled %d, clear-halt %d%s; instrument clock %lld ms\n",
                         n + 1, c.bulkOut, static_cast<long long>(c.bytesOut), c.bulkIn, static_cast<long long>(c.bytesIn),
                         c.controlOut, c.controlIn, c.stalled, c.nakked, c.discarded, c.clearHalts,
                         bus.unplugged(n) ? ", left the bus" : "", static_cast<long long>(clock.nowMs()));
        }
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "seiran-usb-mock: %s ended by signal %d\n", argv[i], WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return 1;
}
