// The interrupt 13h calls a FixedDiskBios received, the latest ones kept in a fixed ring, so that
// tests can see what the program asked of the drives and what it was told.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvel::pc {

// Interrupt 13h function numbers (AH), as the call log records them.
namespace disk_function {
inline constexpr std::uint8_t RESET = 0x00;
inline constexpr std::uint8_t READ = 0x02;
inline constexpr std::uint8_t WRITE = 0x03;
inline constexpr std::uint8_t VERIFY = 0x04;
inline constexpr std::uint8_t FORMAT = 0x05;
inline constexpr std::uint8_t PARAMETERS = 0x08;
inline constexpr std::uint8_t INITIALISE = 0x09;
inline constexpr std::uint8_t SEEK = 0x0C;
inline constexpr std::uint8_t READY = 0x10;
inline constexpr std::uint8_t RECALIBRATE = 0x11;
}  // namespace disk_function

struct DiskCall {
    std::uint8_t function = 0;  // AH: 00h, 02h, 03h, 04h, 05h, 08h, 09h, 0Ch, 10h, 11h
    std::uint8_t drive = 0;     // DL
    std::uint16_t cylinder = 0;
    std::uint8_t head = 0;
    std::uint8_t sector = 0;
    std::uint8_t count = 0;
    std::uint8_t status = 0;
    std::uint8_t controlByte = 0;  // transfers and formats: the table's control byte at the call
    bool precompensated = false;   // writes and formats: at or beyond the precompensation cylinder
    friend bool operator==(const DiskCall&, const DiskCall&) = default;
};

class DiskCallLog {
public:
    static constexpr std::size_t CAPACITY = 4096;

    void record(const DiskCall& call) {
        ring_[total_ % CAPACITY] = call;
        ++total_;
    }
    void clear() { total_ = 0; }
    // The calls kept, oldest first: the last CAPACITY at most.
    std::size_t size() const { return total_ < CAPACITY ? total_ : CAPACITY; }
    const DiskCall& operator[](std::size_t i) const { return ring_[(total_ - size() + i) % CAPACITY]; }
    const DiskCall& back() const { return (*this)[size() - 1]; }
    // All calls since the last clear, also those no longer kept.
    std::size_t total() const { return total_; }

private:
    std::array<DiskCall, CAPACITY> ring_{};
    std::size_t total_ = 0;
};

}  // namespace korvel::pc
