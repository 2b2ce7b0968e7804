// The machine of the fuzz targets that feed a file read at start-up: no fixed drives, drive C:
// holding that one file with the fuzzer's bytes, keys only as a target adds them, and the program
// on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/program.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory_file_store.h"
#include "platform/pc/scripted_keys.h"

namespace korvel::fuzzing {

inline pc::MachineDescription fuzzMachineDescription(pc::AdapterKind adapter) {
    pc::MachineDescription description;
    description.adapter = adapter;
    return description;
}

inline pc::MachineBackends fuzzMachineBackends(pc::MemoryFileStore& driveC, pc::ScriptedKeys& keys,
                                               pc::ManualClock& clock) {
    pc::MachineBackends backends;
    backends.dosDrives[2] = &driveC;
    backends.keys = &keys;
    backends.clock = &clock;
    return backends;
}

// Members in the order they are built: the machine stands on the backends before it.
struct FuzzMachine {
    FuzzMachine(std::string_view fileName, const std::uint8_t* data, std::size_t size,
                pc::AdapterKind adapter = pc::AdapterKind::COLOUR)
        : machine(assembled(adapter)), program(machine->platform()) {
        driveC.addFile(fileName, std::string_view(reinterpret_cast<const char*>(data), size));
    }
    FuzzMachine(const FuzzMachine&) = delete;
    FuzzMachine& operator=(const FuzzMachine&) = delete;

    pc::MemoryFileStore driveC;
    pc::ScriptedKeys keys;
    pc::ManualClock clock;
    std::unique_ptr<pc::Machine> machine;
    Program program;

private:
    std::unique_ptr<pc::Machine> assembled(pc::AdapterKind adapter) {
        auto made = pc::Machine::assemble(fuzzMachineDescription(adapter), fuzzMachineBackends(driveC, keys, clock));
        if (!made) __builtin_trap();  // the target's own machine is never broken
        return std::move(*made);
    }
};

}  // namespace korvel::fuzzing
