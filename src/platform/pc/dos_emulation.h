// The emulated DOS: file handles over the drive directories A: to D:, the default drive, the
// date, the time-of-day clock (its own, an offset over the Clock), free space, the absolute-disk
// read probe, and console output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/pc/clock.h"
#include "platform/pc/file_store.h"
#include "platform/pc/video_adapter.h"

namespace korvel::pc {

class DosEmulation : public DosService {
public:
    DosEmulation(VideoAdapter& console, Clock& clock, std::array<FileStore*, 4> drives /* A: to D:, nullptr = no directory */,
                 std::uint8_t defaultDrive = 2 /* C: */);
    ~DosEmulation() override;  // closes what the program left open, so nothing written is lost
    DosEmulation(const DosEmulation&) = delete;
    DosEmulation& operator=(const DosEmulation&) = delete;

    DosResult createFile(std::string_view path, std::uint16_t attribute) override;
    DosResult openFile(std::string_view path, std::uint8_t access) override;
    DosResult deleteFile(std::string_view path) override;
    DosResult closeFile(std::uint16_t handle) override;
    DosResult readFile(std::uint16_t handle, std::span<std::uint8_t> into) override;
    DosResult writeFile(std::uint16_t handle, std::span<const std::uint8_t> from) override;
    SeekResult seekFile(std::uint16_t handle, SeekMethod method, std::int32_t offset) override;

    std::uint8_t defaultDrive() override;
    DosDate getDate() override;
    DosTime getTime() override;
    std::uint8_t setTime(DosTime time) override;
    FreeSpace getFreeSpace(std::uint8_t drive) override;
    bool absoluteDiskRead(std::uint8_t drive, std::uint16_t count, std::uint16_t first,
                          std::span<std::uint8_t> buffer) override;
    void displayOutput(std::uint8_t character) override;

    // Handles 0 to 4 belong to DOS's standard devices; files get 5 to 19 (FILES=20).
    static constexpr std::uint16_t FIRST_FILE_HANDLE = 5;
    static constexpr std::size_t MAX_OPEN_FILES = 15;

    std::size_t openHandleCount() const;

private:
    enum class Access : std::uint8_t { READ = dos_access::READ, WRITE = dos_access::WRITE, READ_WRITE = dos_access::READ_WRITE };
    struct Handle {
        FileStore* store = nullptr;  // nullptr: the handle is free
        StoreFile file = 0;
        std::uint32_t position = 0;
        Access access = Access::READ;
    };

    FileStore* storeOf(std::uint8_t drive) const;
    Handle* handleOf(std::uint16_t number);
    DosResult allocate(FileStore& store, StoreOpen opened, Access access);

    VideoAdapter& console_;
    Clock& clock_;
    std::array<FileStore*, 4> drives_;
    std::uint8_t defaultDrive_;
    std::int64_t timeOffset_ = 0;  // hundredths added to the Clock's time of day
    std::array<Handle, MAX_OPEN_FILES> handles_{};
};

}  // namespace korvel::pc
