// A large block of memory that costs no page until it is touched: calloc hands large blocks out
// as fresh zero pages, where a vector would write every byte of them first. A backend may hand
// over memory of its own instead (such as a private mapping of a file) with the function that
// gives it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace korvel::pc {

class MemoryBlock {
public:
    using Release = void (*)(std::uint8_t* base, std::size_t bytes);

    // `bytes` of zeros.
    explicit MemoryBlock(std::size_t bytes);
    MemoryBlock(std::uint8_t* base, std::size_t bytes, Release release);
    ~MemoryBlock();
    MemoryBlock(MemoryBlock&& other) noexcept;
    MemoryBlock& operator=(MemoryBlock&& other) noexcept;
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    std::span<std::uint8_t> bytes() const { return {base_, bytes_}; }
    std::uint8_t& operator[](std::size_t at) const { return base_[at]; }
    // `count` objects held `offset` bytes in, as the bytes of the block.
    template <typename T>
    std::span<T> as(std::size_t offset, std::size_t count) const {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) == 1);
        return {reinterpret_cast<T*>(base_ + offset), count};
    }

private:
    std::uint8_t* base_ = nullptr;
    std::size_t bytes_ = 0;
    Release release_ = nullptr;
};

}  // namespace korvel::pc
