/*
 * Runs other programs over a VHD and brings back the drive data they decode. Both readers have the
 * program write the raw data to a file in the working directory, load that file whole and then
 * remove it. A reader that is not installed gives nullopt, while one that ran and failed gives a
 * result with `problem` filled in, so a test can tell a skip from a failure.
 */
#include "support/image_readers.h"

#include <filesystem>

#include "support/file_tree.h"
#include "support/korvel_process.h"

namespace korvel {

std::string hostProgram(const std::string& name) {
    // `command -v` is built into the shell, hence the call through /bin/sh.
    const ProcessResult found = runProcess({"/bin/sh", "-c", "command -v " + name}, "/");
    return found.exitStatus == 0 ? found.standardOutput.substr(0, found.standardOutput.find('\n')) : std::string();
}

std::optional<LibvhdiRead> readWithLibvhdi(const std::string& vhd, const std::string& workingDirectory, std::string& skip) {
    // Debian's binding is built for the system's own Python, whatever python3 comes first on the PATH.
    const std::string python = "/usr/bin/python3";
    const std::string out = workingDirectory + "/libvhdi.out";
    const ProcessResult run = runProcess(
        {python, "-c",
         "import sys, pyvhdi\n"
         "f = pyvhdi.file(); f.open(sys.argv[1])\n"
         "open(sys.argv[2], 'wb').write(f.read_buffer(f.get_media_size()))\n"
         "print(f.get_disk_type())\n",
         vhd, out},
        workingDirectory);
    // Just this message counts as not installed; another failure falls through and is reported in
    // `problem`.
    if (run.exitStatus != 0 && run.standardError.find("No module named 'pyvhdi'") != std::string::npos) {
        skip = "libvhdi's Python binding is not installed (Debian python3-libvhdi)";
        return std::nullopt;
    }
    // Standard output carries the disk type alone, since the data goes through the file. If the
    // script failed before writing it, the data is empty.
    LibvhdiRead read{run.standardOutput.substr(0, run.standardOutput.find('\n')), fileBytes(out),
                     run.exitStatus == 0 ? std::string() : "exit " + std::to_string(run.exitStatus) + ": " + run.standardError};
    std::filesystem::remove(out);
    return read;
}

std::optional<QemuImgRead> readWithQemuImg(const std::string& vhd, const std::string& workingDirectory) {
    const std::string qemuImg = hostProgram("qemu-img");
    if (qemuImg.empty()) return std::nullopt;
    const std::string out = workingDirectory + "/qemu-img.out";
    const ProcessResult run = runProcess({qemuImg, "convert", "-f", "vpc", "-O", "raw", vhd, out}, workingDirectory);
    QemuImgRead read{fileBytes(out), run.exitStatus == 0 ? std::string() : "exit " + std::to_string(run.exitStatus) + ": " + run.standardError};
    std::filesystem::remove(out);
    return read;
}

}  // namespace korvel
