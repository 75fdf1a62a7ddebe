#pragma once

#include "SimAnalyzerModule.h"
#include "SimFpga.h"
#include "SimGeneratorModule.h"
#include "SimInstrument.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace seiran {
class Clock;
}

namespace seiran::sim {

// The instrument types the simulator can stand in for, with the firmware level each ships with.
struct SimulatedModel {
    int deviceType = 0;
    std::string_view name;   // as printed on the case
    int firmwareLevel = 1;   // status byte 2
};

std::span<const SimulatedModel> simulatedModels();
// By name ("TK-C4") or by type number ("11"); nullptr when neither fits.
const SimulatedModel* findSimulatedModel(std::string_view nameOrType);

// What the programs' --sim-firmware, --sim-alt-transfer and --sim-fault choose.
struct SimulationOptions {
    int firmwareLevel = -1;   // status byte 2, 0 to 2; -1: the level the model ships with
    bool altTransfer = false; // status byte 9 set (newer instruments)
    std::optional<FaultPlan> fault;
    bool busTiming = false;   // transfers take bus time on the clock (the programs)
};

// Why the options do not fit an instrument of `deviceType`; empty when they do. Older
// instruments have no byte 9 in their status block, so no alternative transfer mode.
std::string simulationOptionsProblem(int deviceType, const SimulationOptions& options);
// Help texts of the options, the same in every program.
std::string_view simFirmwareHelp();
std::string_view simAltTransferHelp();

// A simulated instrument of `deviceType` (1 to 13) with its FPGA model installed, unconfigured
// as after power-up; nullptr for any other type or options that do not fit it. It does not
// record its transfers unless a test asked for it.
std::unique_ptr<SimInstrument> makeSimulatedInstrument(int deviceType, Clock* clock,
                                                       const SimulationOptions& options = {});

// The FPGA model of an instrument made above (faults, what was downloaded); nullptr otherwise.
SimFpga* simulatedFpga(const SimInstrument& instrument);

// The analyzer module in `slot` of the running configuration (its ground truth, signal source
// and test switches); nullptr when the slot holds none.
SimAnalyzerModule* simulatedAnalyzer(const SimInstrument& instrument, int slot);
// The generator module in `slot`; nullptr when the slot holds none.
SimGeneratorModule* simulatedGenerator(const SimInstrument& instrument, int slot);

} // namespace seiran::sim
