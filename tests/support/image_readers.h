// Readers of drive images that are not korvel's: qemu-img (Debian's qemu-utils) and libvhdi
// (Debian's python3-libvhdi), which read a VHD by the published layout on their own.
#pragma once

#include <optional>
#include <string>

namespace korvel {

// The path of a program on the PATH, or empty when there is none of that name.
std::string hostProgram(const std::string& name);

// The drive's data as libvhdi reads it from a VHD (its Python binding), with the disk type it
// finds; `problem` what it said when it could not read the file. Nothing, with the reason in
// `skip`, where it is not installed.
struct LibvhdiRead {
    std::string diskType;  // libvhdi's number: 2 fixed, 3 dynamic
    std::string data;
    std::string problem;
};
std::optional<LibvhdiRead> readWithLibvhdi(const std::string& vhd, const std::string& workingDirectory, std::string& skip);

// The drive's data as qemu-img reads it from a VHD (convert -f vpc to a raw file in
// `workingDirectory`), or what it said when it could not; nothing where it is not installed.
struct QemuImgRead {
    std::string data;
    std::string problem;
};
std::optional<QemuImgRead> readWithQemuImg(const std::string& vhd, const std::string& workingDirectory);

}  // namespace korvel
