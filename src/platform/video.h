// The BIOS video service (interrupt 10h), the adapter's ports and its text memory.
#pragma once

#include <cstdint>

namespace korvel {

struct CursorPosition {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
};

struct VideoMode {
    std::uint8_t mode = 3;      // AL: 7 is monochrome, 3 colour text
    std::uint8_t columns = 80;  // AH
    std::uint8_t page = 0;      // BH
};

class VideoService {
public:
    virtual ~VideoService() = default;

    virtual void setCursor(std::uint8_t page, CursorPosition at) = 0;  // 02h (DH row, DL column)
    virtual CursorPosition getCursor(std::uint8_t page) = 0;           // 03h
    virtual void selectPage(std::uint8_t page) = 0;                    // 05h
    // 06h: scrolls the window up by `lines` (0 blanks it), filling with blanks in `attribute`.
    virtual void scrollUp(std::uint8_t lines, std::uint8_t attribute, CursorPosition topLeft,
                          CursorPosition bottomRight) = 0;
    // 09h: writes `count` copies of the character and attribute at the cursor; the cursor stays.
    virtual void writeCharacter(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                                std::uint16_t count) = 0;
    virtual VideoMode getMode() = 0;  // 0Fh

    // The adapter's ports: the status port (3BAh/3DAh, bit 0 alternates as retrace comes and
    // goes) and the mode-select port (3B8h/3D8h, bit 3 turns the picture on).
    virtual std::uint8_t inPort(std::uint16_t port) = 0;
    virtual void outPort(std::uint16_t port, std::uint8_t value) = 0;

    // 16-bit stores and loads in text memory at segment:offset (character in the low byte,
    // attribute in the high byte). Addresses outside the adapter's memory are ignored / read FFFFh.
    virtual void storeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) = 0;
    virtual std::uint16_t loadWord(std::uint16_t segment, std::uint16_t offset) = 0;
};

}  // namespace korvel
