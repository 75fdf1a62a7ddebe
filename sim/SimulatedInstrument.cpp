/*
 * Describes and builds the simulated instruments. A table of thirteen models gives each type
 * number its case name and shipped firmware level, and lookups search it by name or by number.
 * Option checks reject firmware levels outside -1 to 2 and the alternative transfer mode on types
 * 9 and below. The factory checks the options, finds the model, makes a SimInstrument, sets its
 * status fields and timing, and installs the FPGA model. The accessors downcast the installed
 * models.
 */
#include "SimulatedInstrument.h"

#include <charconv>

namespace seiran::sim {

namespace {

// Level 2 on types 6 to 13: the block download and, on newer types, IN-pipe data phases.
constexpr SimulatedModel kModels[] = {
    {1, "TK-A0", 1}, {2, "TK-A1", 1}, {3, "TK-M1", 1}, {4, "TK-A3", 1}, {5, "TK-A2", 1},
    {6, "TK-B2", 2}, {7, "TK-B3", 2}, {8, "TK-B4", 2}, {9, "TK-B1", 2},
    {10, "TK-C2", 2}, {11, "TK-C4", 2}, {12, "TK-C3", 2}, {13, "TK-C1", 2},
};

} // namespace

std::span<const SimulatedModel> simulatedModels()
{
    return kModels;
}

const SimulatedModel* findSimulatedModel(std::string_view nameOrType)
{
    int type = 0;
    const char* end = nameOrType.data() + nameOrType.size();
    // The string counts as a number only if from_chars reads all of it: "11" finds type 11, while
    // "11a" is compared as a name and fits none.
    const auto [ptr, ec] = std::from_chars(nameOrType.data(), end, type);
    const bool isNumber = ec == std::errc() && ptr == end;
    for (const SimulatedModel& m : kModels)
        if (isNumber ? m.deviceType == type : m.name == nameOrType)
            return &m;
    return nullptr;
}

std::string simulationOptionsProblem(int deviceType, const SimulationOptions& options)
{
    // -1 is let through because it means the model's own level, not a level of its own.
    if (options.firmwareLevel < -1 || options.firmwareLevel > 2)
        return "the firmware level is 0, 1 or 2";
    if (options.altTransfer && deviceType <= 9)
        return "only newer instruments (types 10 to 13) have the alternative transfer mode";
    return {};
}

std::string_view simFirmwareHelp()
{
    return "With --simulate: the firmware level the instrument reports, 0, 1 or 2 (default: the model's own, "
           "1 on types 1 to 5, 2 on the others).";
}

std::string_view simAltTransferHelp()
{
    return "With --simulate on types 10 to 13: the instrument reports the alternative transfer mode (status byte 9).";
}

std::unique_ptr<SimInstrument> makeSimulatedInstrument(int deviceType, Clock* clock, const SimulationOptions& options)
{
    // The options are checked before the model, so options that don't fit give nullptr even for a
    // known type.
    if (!simulationOptionsProblem(deviceType, options).empty())
        return nullptr;
    const SimulatedModel* model = nullptr;
    for (const SimulatedModel& m : kModels)
        if (m.deviceType == deviceType)
            model = &m;
    if (!model)
        return nullptr;
    auto instrument = std::make_unique<SimInstrument>(deviceType, clock);
    // Example: type 3 with level -1 reports the table's 1; with level 0 it reports 0.
    instrument->setFirmwareLevel(options.firmwareLevel >= 0 ? options.firmwareLevel : model->firmwareLevel);
    instrument->setAltTransferMode(options.altTransfer);
    instrument->setBusTiming(options.busTiming);
    instrument->installInstrumentModel(std::make_unique<SimFpga>(*instrument));
    if (options.fault)
        instrument->armFault(*options.fault);
    return instrument;
}

SimFpga* simulatedFpga(const SimInstrument& instrument)
{
    // dynamic_cast gives nullptr when the installed model is of another class.
    return dynamic_cast<SimFpga*>(instrument.instrumentModel());
}

SimAnalyzerModule* simulatedAnalyzer(const SimInstrument& instrument, int slot)
{
    return dynamic_cast<SimAnalyzerModule*>(instrument.module(slot));
}

SimGeneratorModule* simulatedGenerator(const SimInstrument& instrument, int slot)
{
    return dynamic_cast<SimGeneratorModule*>(instrument.module(slot));
}

} // namespace seiran::sim
