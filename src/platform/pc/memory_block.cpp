/*
 * Owns one block of bytes together with the function that gives it back, so calloc memory and a
 * backend's own memory are released alike.
 */
#include "platform/pc/memory_block.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace korvel::pc {

namespace {
void freeBlock(std::uint8_t* base, std::size_t) { std::free(base); }
}  // namespace

// Zero bytes still ask calloc for one, since calloc may answer a zero size with null, which the
// check below takes as failure.
MemoryBlock::MemoryBlock(std::size_t bytes)
    : base_(static_cast<std::uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1))), bytes_(bytes), release_(freeBlock) {
    if (base_ == nullptr) throw std::bad_alloc();
}

MemoryBlock::MemoryBlock(std::uint8_t* base, std::size_t bytes, Release release)
    : base_(base), bytes_(bytes), release_(release) {}

MemoryBlock::~MemoryBlock() {
    if (base_ != nullptr) release_(base_, bytes_);
}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), bytes_(other.bytes_), release_(other.release_) {}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
    if (this != &other) {
        // The old block goes back through its own release function before other's members
        // overwrite both.
        if (base_ != nullptr) release_(base_, bytes_);
        base_ = std::exchange(other.base_, nullptr);
        bytes_ = other.bytes_;
        release_ = other.release_;
    }
    return *this;
}

}  // namespace korvel::pc
