/*
 * Carries out a program's DOS calls over one FileStore per drive letter, a Clock and a console.
 * Calls that take a path resolve it, pick the drive's store and pass it the reduced name; create
 * and open then record the store's file in a slot of handles_. Later calls bring only a handle
 * number, which leads back to that slot and its store, file pointer and access mode. The stores
 * are borrowed pointers and must outlive this object, because its destructor still closes files
 * through them. The time of day is computed from the Clock plus timeOffset_, which only setTime
 * changes.
 */
#include "platform/pc/dos_emulation.h"

#include <algorithm>

#include "platform/fixed_disk.h"
#include "platform/pc/dos_path.h"

namespace korvel::pc {

namespace {

constexpr std::size_t MAX_TRANSFER = 0xFFFF;  // CX is 16 bits
// Bits 0x08 (volume label) and 0x10 (directory): createFile makes neither, so either bit refuses
// the call.
constexpr std::uint16_t ATTRIBUTE_VOLUME_OR_DIRECTORY = 0x18;
constexpr std::uint8_t SET_TIME_INVALID = 0xFF;

constexpr DosResult success(std::uint16_t ax) { return DosResult{false, ax}; }
constexpr DosResult failure(std::uint16_t error) { return DosResult{true, error}; }

}  // namespace

DosEmulation::DosEmulation(VideoAdapter& console, Clock& clock, std::array<FileStore*, 4> drives,
                           std::uint8_t defaultDrive)
    : console_(console), clock_(clock), drives_(drives), defaultDrive_(defaultDrive) {}

DosEmulation::~DosEmulation() {
    for (Handle& handle : handles_) {
        if (handle.store != nullptr) handle.store->close(handle.file);
    }
}

// Drives count from 0 = A: here. A number past the table and a drive without a directory both give
// nullptr, so callers need one test for both.
FileStore* DosEmulation::storeOf(std::uint8_t drive) const { return drive < drives_.size() ? drives_[drive] : nullptr; }

// Numbers 5 to 19 map to slots 0 to 14. The lower bound is tested first, since the unsigned
// subtraction would wrap for 0 to 4. The pointer is into handles_, so changes made through it
// persist.
DosEmulation::Handle* DosEmulation::handleOf(std::uint16_t number) {
    if (number < FIRST_FILE_HANDLE || std::size_t{number} - FIRST_FILE_HANDLE >= MAX_OPEN_FILES) return nullptr;
    Handle& handle = handles_[number - FIRST_FILE_HANDLE];
    return handle.store == nullptr ? nullptr : &handle;
}

// Takes over a file the store has already opened: it ends up in the lowest free slot or is closed
// again, so a full table leaks nothing in the store. A failed open passes its error through and
// uses no slot.
DosResult DosEmulation::allocate(FileStore& store, StoreOpen opened, Access access) {
    if (!opened.ok()) return failure(opened.error);
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        if (handles_[i].store == nullptr) {
            handles_[i] = Handle{&store, opened.file, 0, access};
            return success(static_cast<std::uint16_t>(FIRST_FILE_HANDLE + i));
        }
    }
    store.close(opened.file);
    return failure(dos_error::TOO_MANY_OPEN_FILES);
}

std::size_t DosEmulation::openHandleCount() const {
    return static_cast<std::size_t>(std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.store != nullptr; }));
}

DosResult DosEmulation::createFile(std::string_view path, std::uint16_t attribute) {
    if ((attribute & ATTRIBUTE_VOLUME_OR_DIRECTORY) != 0) return failure(dos_error::ACCESS_DENIED);
    const ResolvedPath resolved = resolveDosPath(path, defaultDrive_, true);
    if (!resolved.ok()) return failure(resolved.error);
    FileStore* store = storeOf(resolved.drive);
    if (store == nullptr) return failure(dos_error::PATH_NOT_FOUND);  // a drive that does not answer
    // Tested before the store is called, so a create that could get no handle leaves the drive
    // untouched.
    if (openHandleCount() == MAX_OPEN_FILES) return failure(dos_error::TOO_MANY_OPEN_FILES);
    return allocate(*store, store->create(resolved.text(), (attribute & dos_attribute::READ_ONLY) != 0), Access::READ_WRITE);
}

DosResult DosEmulation::openFile(std::string_view path, std::uint8_t access) {
    // Bits 0-2 are the access code; the sharing and inheritance bits above them are accepted.
    const std::uint8_t code = access & 0x07;
    if (code > static_cast<std::uint8_t>(Access::READ_WRITE)) return failure(dos_error::INVALID_ACCESS_CODE);
    const ResolvedPath resolved = resolveDosPath(path, defaultDrive_, false);
    if (!resolved.ok()) return failure(resolved.error);
    FileStore* store = storeOf(resolved.drive);
    if (store == nullptr) return failure(dos_error::PATH_NOT_FOUND);
    if (openHandleCount() == MAX_OPEN_FILES) return failure(dos_error::TOO_MANY_OPEN_FILES);
    const auto mode = static_cast<Access>(code);
    // The store learns only whether writing is wanted. The exact mode stays in the handle, where
    // readFile refuses a write-only handle and writeFile a read-only one.
    return allocate(*store, store->open(resolved.text(), mode != Access::READ), mode);
}

DosResult DosEmulation::deleteFile(std::string_view path) {
    const ResolvedPath resolved = resolveDosPath(path, defaultDrive_, false);
    if (!resolved.ok()) return failure(resolved.error);
    FileStore* store = storeOf(resolved.drive);
    if (store == nullptr) return failure(dos_error::PATH_NOT_FOUND);
    const std::uint16_t error = store->remove(resolved.text());
    return error == 0 ? success(0) : failure(error);
}

DosResult DosEmulation::closeFile(std::uint16_t number) {
    Handle* handle = handleOf(number);
    if (handle == nullptr) return failure(dos_error::INVALID_HANDLE);
    // The slot is freed even when the store reports an error, so a failed close still ends the
    // handle and its number can be given out again.
    const std::uint16_t error = handle->store->close(handle->file);
    *handle = Handle{};
    return error == 0 ? success(0) : failure(error);
}

DosResult DosEmulation::readFile(std::uint16_t number, std::span<std::uint8_t> into) {
    Handle* handle = handleOf(number);
    if (handle == nullptr) return failure(dos_error::INVALID_HANDLE);
    if (handle->access == Access::WRITE) return failure(dos_error::ACCESS_DENIED);
    // A longer buffer is filled only up to 65535 bytes, which keeps the count returned in AX from
    // being truncated.
    const std::span<std::uint8_t> asked = into.first(std::min(into.size(), MAX_TRANSFER));
    const StoreCount read = handle->store->read(handle->file, handle->position, asked);
    if (!read.ok()) return failure(read.error);
    handle->position += static_cast<std::uint32_t>(read.count);
    return success(static_cast<std::uint16_t>(read.count));
}

DosResult DosEmulation::writeFile(std::uint16_t number, std::span<const std::uint8_t> from) {
    Handle* handle = handleOf(number);
    if (handle == nullptr) return failure(dos_error::INVALID_HANDLE);
    if (handle->access == Access::READ) return failure(dos_error::ACCESS_DENIED);
    FileStore& store = *handle->store;
    const StoreCount length = store.length(handle->file);
    if (!length.ok()) return failure(length.error);
    // A file grows only into its last cluster and the drive's free clusters; what does not fit is
    // not written, as when a DOS disk fills up.
    const FreeSpace space = store.freeSpace();
    // At least 1, because a store reporting clusters of 0 bytes would otherwise cause a division
    // by zero below.
    const std::uint64_t cluster = std::max<std::uint64_t>(clusterBytesOf(space), 1);
    // Rounds the length up to whole clusters. With 2048-byte clusters and 4096 bytes free, a file
    // of 1000 bytes occupies 2048, so it may grow to 6144.
    const std::uint64_t allocated = (std::uint64_t{length.count} + cluster - 1) / cluster * cluster;
    const std::uint64_t room = allocated + freeBytesOf(space);
    const std::uint64_t end = std::min<std::uint64_t>(room, 0xFFFFFFFF);
    if (from.empty()) {
        // A write of 0 bytes cuts or extends the file to the file pointer.
        if (handle->position > end) return success(0);
        // A pointer exactly at the limit is accepted here, while a write with data needs at least
        // one byte of room beyond the pointer.
        const std::uint16_t error = store.setLength(handle->file, handle->position);
        return error == 0 ? success(0) : failure(error);
    }
    if (handle->position >= end) return success(0);
    // The pointer is below the limit here, so the subtraction cannot wrap. At pointer 6000 with a
    // limit of 6144, a 512-byte write stores 144 bytes and succeeds with 144 in AX; the short
    // count is how the program learns that the disk is full.
    const std::size_t fits = static_cast<std::size_t>(std::min<std::uint64_t>({from.size(), MAX_TRANSFER, end - handle->position}));
    const StoreCount written = store.write(handle->file, handle->position, from.first(fits));
    if (!written.ok()) return failure(written.error);
    handle->position += static_cast<std::uint32_t>(written.count);
    return success(static_cast<std::uint16_t>(written.count));
}

// Moves only the pointer: seeking past the end is allowed and leaves the file's length alone. A
// failed seek keeps the old position.
DosService::SeekResult DosEmulation::seekFile(std::uint16_t number, SeekMethod method, std::int32_t offset) {
    Handle* handle = handleOf(number);
    if (handle == nullptr) return SeekResult{failure(dos_error::INVALID_HANDLE), 0};
    std::uint32_t base = 0;
    switch (method) {
    case SeekMethod::FROM_START: base = 0; break;
    case SeekMethod::FROM_CURRENT: base = handle->position; break;
    case SeekMethod::FROM_END: {
        // An end the host cannot tell is an error, never the start of the file.
        const StoreCount length = handle->store->length(handle->file);
        if (!length.ok()) return SeekResult{failure(length.error), 0};
        base = static_cast<std::uint32_t>(std::min<std::size_t>(length.count, 0xFFFFFFFF));
        break;
    }
    default: return SeekResult{failure(dos_error::INVALID_FUNCTION), 0};
    }
    // DOS keeps the pointer as a 32-bit number: a position before the start wraps around, and
    // reads and writes there then move nothing.
    handle->position = base + static_cast<std::uint32_t>(offset);
    // AX gets the low 16 bits and the second field the whole position: 0x12345 gives 0x2345 in AX.
    return SeekResult{success(static_cast<std::uint16_t>(handle->position & 0xFFFF)), handle->position};
}

std::uint8_t DosEmulation::defaultDrive() { return defaultDrive_; }

DosDate DosEmulation::getDate() { return clock_.today(); }

DosTime DosEmulation::getTime() {
    const std::int64_t day = HUNDREDTHS_PER_DAY;
    // The remainder of a negative number is negative in C++, hence the added day and second
    // remainder. A clock at 1000 hundredths with an offset of -6000 gives -5000, which becomes
    // 8635000, or 23:59:10.00.
    const std::int64_t now = ((std::int64_t{clock_.hundredthsSinceMidnight()} + timeOffset_) % day + day) % day;
    const auto t = static_cast<std::uint32_t>(now);
    return DosTime{static_cast<std::uint8_t>(t / 360000), static_cast<std::uint8_t>(t / 6000 % 60),
                   static_cast<std::uint8_t>(t / 100 % 60), static_cast<std::uint8_t>(t % 100)};
}

std::uint8_t DosEmulation::setTime(DosTime time) {
    // Rejected before the offset is touched, so an invalid time leaves the clock running as it
    // was.
    if (time.hours > 23 || time.minutes > 59 || time.seconds > 59 || time.hundredths > 99) return SET_TIME_INVALID;
    const std::int64_t wanted = std::int64_t{time.hours} * 360000 + time.minutes * 6000 + time.seconds * 100 + time.hundredths;
    // Only the emulated clock moves: it keeps an offset over the host's time of day.
    timeOffset_ = wanted - std::int64_t{clock_.hundredthsSinceMidnight()};
    return 0x00;
}

FreeSpace DosEmulation::getFreeSpace(std::uint8_t drive) {
    // The numbering differs from storeOf's: 0 is the default drive and 1 is A:, so 3 becomes index
    // 2, C:.
    FileStore* store = storeOf(drive == 0 ? defaultDrive_ : static_cast<std::uint8_t>(drive - 1));
    return store == nullptr ? FreeSpace{} : store->freeSpace();
}

bool DosEmulation::absoluteDiskRead(std::uint8_t drive, std::uint16_t count, std::uint16_t /*first*/,
                                    std::span<std::uint8_t> buffer) {
    // A drive answers while it has a directory whose space can be read; being a directory and
    // not a volume, it reads as zeros.
    FileStore* store = storeOf(drive);
    if (store == nullptr || clusterBytesOf(store->freeSpace()) == 0) return false;
    // Bounded by the buffer as well as the sector count; bytes past the requested sectors keep
    // their contents.
    const std::size_t bytes = std::min<std::size_t>(buffer.size(), std::size_t{count} * SECTOR_BYTES);
    std::fill_n(buffer.begin(), bytes, std::uint8_t{0});
    return true;
}

void DosEmulation::displayOutput(std::uint8_t character) { console_.consoleOutput(character); }

}  // namespace korvel::pc
