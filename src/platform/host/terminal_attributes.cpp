// Attribute bytes to terminal styles, for the colour and the monochrome adapter.
#include "platform/host/terminal_attributes.h"

namespace korvel::host {

CellStyle styleOf(std::uint8_t attribute, pc::AdapterKind adapter) {
    const std::uint8_t foreground = attribute & 0x07;
    const std::uint8_t background = (attribute >> 4) & 0x07;
    const bool intense = (attribute & 0x08) != 0;
    const bool blink = (attribute & 0x80) != 0;
    CellStyle style;
    style.blink = blink;
    if (adapter == pc::AdapterKind::COLOUR) {
        style.foreground = ansiColour(attribute & 0x0F);
        style.background = ansiColour(background);
        style.bold = intense;
        return style;
    }
    // The monochrome adapter knows black on black (nothing shown), black on white (reverse),
    // foreground 1 (underlined) and everything else as normal text; intensity brightens the
    // foreground.
    style.foreground = 7;
    style.background = 0;
    if (foreground == 0 && background == 7) {
        style.reverse = true;
    } else if (foreground == 0 && background == 0) {
        style.hidden = true;
    } else {
        style.underline = foreground == 1;
        style.bold = intense;
        if (intense) style.foreground = 15;
    }
    return style;
}

}  // namespace korvel::host
