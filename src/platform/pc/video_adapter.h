// The display adapter (monochrome or colour) and the BIOS video service on top of it: text
// memory, the cursor of each page, the status and mode-select ports, and DOS console output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/pc/display_sink.h"
#include "platform/video.h"

namespace korvel::pc {

enum class AdapterKind { MONOCHROME, COLOUR };

inline constexpr std::uint8_t TEXT_ROWS = 25;
inline constexpr std::uint8_t TEXT_COLUMNS = 80;
inline constexpr std::size_t PAGE_BYTES = 4000;  // 80 x 25 cells of character and attribute

class VideoAdapter : public VideoService {
public:
    explicit VideoAdapter(AdapterKind kind);

    void setCursor(std::uint8_t page, CursorPosition at) override;
    CursorPosition getCursor(std::uint8_t page) override;
    void selectPage(std::uint8_t page) override;
    void scrollUp(std::uint8_t lines, std::uint8_t attribute, CursorPosition topLeft,
                  CursorPosition bottomRight) override;
    void writeCharacter(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                        std::uint16_t count) override;
    VideoMode getMode() override;
    std::uint8_t inPort(std::uint16_t port) override;
    void outPort(std::uint16_t port, std::uint8_t value) override;
    void storeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) override;
    std::uint16_t loadWord(std::uint16_t segment, std::uint16_t offset) override;

    // DOS console output (21h 02h and 06h): CR to column 0, LF a row down (scrolling the page up
    // at the bottom row), BS a column back, BEL nothing, any other byte written at the cursor.
    void consoleOutput(std::uint8_t character);

    std::span<const std::uint8_t, PAGE_BYTES> page0() const;
    CursorPosition cursor() const;  // page 0's; may be parked below the last row
    bool pictureOn() const;
    AdapterKind kind() const;
    std::uint16_t segment() const;
    std::uint16_t statusPort() const;
    std::uint16_t modeSelectPort() const;
    void setDisplaySink(DisplaySink* sink);

private:
    static constexpr std::size_t PAGE_COUNT = 8;
    static constexpr std::size_t PAGE_STRIDE = 4096;

    std::span<std::uint8_t> pageMemory(std::uint8_t page);
    std::optional<std::size_t> memoryOffset(std::uint16_t segment, std::uint16_t offset) const;
    void changed(std::uint8_t page);
    void scrollPage(std::uint8_t page, std::uint8_t lines, std::uint8_t attribute, CursorPosition topLeft,
                    CursorPosition bottomRight);

    AdapterKind kind_;
    std::array<std::uint8_t, 4 * PAGE_STRIDE> memory_{};  // 4 KB on monochrome, 16 KB on colour
    std::size_t memoryBytes_;
    std::array<CursorPosition, PAGE_COUNT> cursors_{};
    std::uint8_t activePage_ = 0;
    std::uint8_t modeSelect_;
    bool retracePhase_ = false;
    DisplaySink* sink_ = nullptr;
};

}  // namespace korvel::pc
