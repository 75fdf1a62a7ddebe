#pragma once

// The memory image files of tests/data/memory: a module's sample memory written down by hand as
// the words the instrument answers to each read of the host's transfer, with the capture that
// memory holds and the page it must decode to. The format is described in
// tests/data/memory/README.md. Reading a file checks its syntax only; what the words mean is
// left to the tests.

#include "SourceFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace seiran::memoryimage {

struct Step {
    bool isRead = false;
    int code = 0;
    int bytes = 0;
    std::vector<std::uint32_t> words; // a read: bytes / 4 words, unlisted ones 0 (or the fill word)
    bool discarded = false;           // a read the host throws away: its words are free
};

struct Record {
    std::uint64_t value = 0;
    int length = 0;
    std::int64_t start = 0; // shown records only
    int index = 0;          // shown records only: the index in the display list
};

struct ImageFile {
    std::string name;
    int deviceType = 0;
    std::string configuration;
    int firmwareLevel = 2;
    int slot = 8;
    int channelCount = 0;
    int depthCode = 0;
    int dataCount = 0;
    bool trimOne = false, trimBlock = false, samplingEnable = false, edgeSampling = false, compressed = false;
    std::uint32_t status = 0;
    int headEntries = 0;
    std::uint64_t triggerRising = 0;
    std::map<std::int64_t, std::uint64_t> inputs; // bit planes: input sample -> levels
    std::vector<Record> written;                  // compressed: records written, oldest first
    std::int64_t writtenCount = 0, triggerRecord = -1, pointerRecord = -1;
    std::vector<Step> steps;
    std::map<std::int64_t, std::uint64_t> samples; // bit planes: page sample -> levels
    std::vector<Record> shown;                     // compressed: records of the display list
    int recordCount = 0;                           // compressed: the length of the display list
    std::int64_t sampleCount = 0, triggerSample = 0;

    int channelCode() const
    {
        int code = 0;
        while ((1 << code) < channelCount)
            ++code;
        return code;
    }
    bool builtIn() const { return slot >= 8; }
    // Page sample k as the file gives it (0 when not listed).
    std::uint64_t sample(std::int64_t k) const
    {
        const auto it = samples.find(k);
        return it == samples.end() ? 0 : it->second;
    }
    // The levels the module's inputs show at sample k of the capture, counted from the trigger.
    std::uint64_t input(std::int64_t k) const
    {
        const auto& from = inputs.empty() ? samples : inputs;
        const auto it = from.find(k);
        return it == from.end() ? 0 : it->second;
    }
    std::int64_t lastInput() const
    {
        const auto& from = inputs.empty() ? samples : inputs;
        return from.empty() ? -1 : from.rbegin()->first;
    }
};

inline std::uint64_t number(const std::string& text)
{
    return std::stoull(text, nullptr, 0);
}

// Reads `path`; a line it cannot read goes into `error` and stops the reading.
inline ImageFile readImageFile(const std::string& path, std::string* error)
{
    ImageFile f;
    f.name = path.substr(path.find_last_of('/') + 1);
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return f;
    }
    std::string line;
    int lineNumber = 0;
    Step* read = nullptr;
    auto fail = [&](const std::string& why) { *error = f.name + ":" + std::to_string(lineNumber) + ": " + why + ": " + line; };
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string text = line.substr(0, line.find('#'));
        std::istringstream words(text);
        std::string key;
        if (!(words >> key))
            continue;
        try {
            std::string a, b, c, d;
            if (key[0] == '@') {
                if (!read) {
                    fail("words outside a read");
                    return f;
                }
                std::size_t at = std::size_t(number(key.substr(1)));
                while (words >> a) {
                    if (at >= read->words.size()) {
                        fail("more words than the read has");
                        return f;
                    }
                    read->words[at++] = std::uint32_t(number(a));
                }
                continue;
            }
            read = nullptr;
            if (key == "instrument") {
                words >> a >> f.configuration >> b >> c;
                f.deviceType = int(number(a));
                if (b != "level")
                    throw std::invalid_argument("level");
                f.firmwareLevel = int(number(c));
            } else if (key == "module") {
                while (words >> a) {
                    if (a == "slot" && words >> b)
                        f.slot = int(number(b));
                    else if (a == "channels" && words >> b)
                        f.channelCount = int(number(b));
                    else if (a == "depth" && words >> b)
                        f.depthCode = int(number(b));
                    else if (a == "dataCount" && words >> b)
                        f.dataCount = int(number(b));
                    else if (a == "trimOne")
                        f.trimOne = true;
                    else if (a == "trimBlock")
                        f.trimBlock = true;
                    else if (a == "samplingEnable")
                        f.samplingEnable = true;
                    else if (a == "edgeSampling")
                        f.edgeSampling = true;
                    else if (a == "compressed")
                        f.compressed = true;
                    else
                        throw std::invalid_argument(a);
                }
            } else if (key == "status" && words >> a) {
                f.status = std::uint32_t(number(a));
            } else if (key == "head" && words >> a) {
                f.headEntries = int(number(a));
            } else if (key == "trigger" && words >> a >> b && a == "rising") {
                f.triggerRising = number(b);
            } else if (key == "input" && words >> a >> b) {
                f.inputs[std::int64_t(number(a))] = number(b);
            } else if (key == "record" && words >> a >> b) {
                std::size_t times = 1;
                if (words >> c && c[0] == 'x')
                    times = std::size_t(number(c.substr(1)));
                f.written.insert(f.written.end(), times, Record{number(a), int(number(b)), 0, 0});
            } else if (key == "written" && words >> a) {
                f.writtenCount = std::int64_t(number(a));
            } else if (key == "trigger-record" && words >> a) {
                f.triggerRecord = std::int64_t(number(a));
            } else if (key == "pointer-record" && words >> a) {
                f.pointerRecord = std::int64_t(number(a));
            } else if (key == "command" && words >> a) {
                f.steps.push_back({false, int(number(a)), 0, {}, false});
            } else if (key == "read" && words >> a >> b) {
                Step s{true, int(number(a)), int(number(b)), {}, false};
                std::uint32_t fill = 0;
                while (words >> c) {
                    if (c == "discarded")
                        s.discarded = true;
                    else if (c == "fill" && words >> c)
                        fill = std::uint32_t(number(c));
                    else
                        throw std::invalid_argument(c);
                }
                s.words.assign(std::size_t(s.bytes / 4), fill);
                f.steps.push_back(s);
                read = &f.steps.back();
            } else if (key == "sample" && words >> a >> b) {
                f.samples[std::int64_t(number(a))] = number(b);
            } else if (key == "shown" && words >> a >> b >> c >> d) {
                f.shown.push_back({number(b), int(number(c)), std::int64_t(number(d)), int(number(a))});
            } else if (key == "records" && words >> a) {
                f.recordCount = int(number(a));
            } else if (key == "sampleCount" && words >> a) {
                f.sampleCount = std::int64_t(number(a));
            } else if (key == "triggerSample" && words >> a) {
                f.triggerSample = std::int64_t(number(a));
            } else {
                fail("not understood");
                return f;
            }
        } catch (const std::exception&) {
            fail("not a number or not understood");
            return f;
        }
    }
    if (f.deviceType == 0 || f.channelCount == 0 || f.dataCount == 0 || f.steps.empty())
        *error = f.name + ": instrument, module or reads missing";
    return f;
}

// Every image file of tests/data/memory, in name order: the parameters of the tests of both sides.
inline std::vector<std::string> imageFiles()
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(sourcefolders::memoryImages))
        if (entry.path().extension() == ".txt")
            out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The test name of an image: its file name without ".txt", '-' written as '_'.
inline std::string imageName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = std::filesystem::path(info.param).stem().string();
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

} // namespace seiran::memoryimage
