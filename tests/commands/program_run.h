// Runs the whole program on a test machine, from start-up until its key script is used up.
#pragma once

#include <memory>

#include "core/program.h"
#include "core/startup.h"
#include "platform/pc/program_exit.h"
#include "support/test_machine.h"

namespace korvel {

// `running`, when given, points at the program before start-up, for snapshot handlers to read it.
inline std::unique_ptr<Program> runProgram(Platform& platform, Program** running = nullptr) {
    auto program = std::make_unique<Program>(platform);
    if (running != nullptr) *running = program.get();
    try {
        startProgram(*program);
    } catch (const pc::ProgramExit&) {
    }
    return program;
}

inline std::unique_ptr<Program> runProgram(TestMachine& machine, Program** running = nullptr) {
    return runProgram(machine.platform(), running);
}

}  // namespace korvel
