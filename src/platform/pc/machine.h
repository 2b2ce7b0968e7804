// One whole emulated PC/AT: every service the program calls, assembled from a machine description
// and the backends it stands on (drive images, DOS drive directories, a key source, a clock, the
// command tail), in its power-on state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/pc/clock.h"
#include "platform/pc/cmos_ram.h"
#include "platform/pc/defect_list.h"
#include "platform/pc/disk_image.h"
#include "platform/pc/dos_emulation.h"
#include "platform/pc/file_store.h"
#include "platform/pc/fixed_disk_bios.h"
#include "platform/pc/key_source.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/machine_description.h"
#include "platform/pc/memory_map.h"
#include "platform/pc/program_segment_emulation.h"
#include "platform/pc/video_adapter.h"
#include "platform/outcome.h"
#include "platform/platform.h"

namespace korvel::pc {

struct MachineBackends {
    std::array<DiskImage*, 2> images{};         // one per drive the description installs
    std::array<DefectList, 2> defects{};
    std::array<FileStore*, DOS_DRIVES> dosDrives{};  // A: to D:; nullptr: no directory
    KeySource* keys = nullptr;
    Clock* clock = nullptr;
    CommandTailBytes commandTail{};
};

class Machine {
public:
    // The machine, or what is missing: a key source, a clock, the image of a drive the description
    // installs, or an image of the drive's geometry.
    static Outcome<std::unique_ptr<Machine>> assemble(const MachineDescription& description, MachineBackends backends);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Platform& platform() { return platform_; }
    MemoryMap& memory() { return memory_; }
    CmosRam& cmos() { return cmos_; }
    VideoAdapter& video() { return video_; }
    KeyboardBuffer& keyboard() { return keyboard_; }
    DosEmulation& dos() { return dos_; }
    ProgramSegmentEmulation& programSegment() { return programSegment_; }
    FixedDiskBios& disks() { return disks_; }

private:
    Machine(const MachineDescription& description, const MachineBackends& backends, KeySource& keys, Clock& clock,
            FixedDiskDrives drives);
    void powerOn(const MachineDescription& description);

    MemoryMap memory_;
    CmosRam cmos_;
    VideoAdapter video_;
    KeyboardBuffer keyboard_;
    DosEmulation dos_;
    ProgramSegmentEmulation programSegment_;
    FixedDiskBios disks_;
    Platform platform_;
};

}  // namespace korvel::pc
