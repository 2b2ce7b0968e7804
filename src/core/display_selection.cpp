/*
 * Decides which display adapter the program drives and writes its kind, ports, video segment and
 * colours into the shared UI records. selectDisplay tries the config.txt override, then the
 * config.txt choice, then the BIOS video mode, and the first match ends the search. useColourPorts
 * leaves the colours alone, so a path through it alone keeps the scheme that was set earlier.
 */
#include "core/display_selection.h"

#include "core/config_file.h"
#include "core/program.h"

namespace korvel {
namespace {

constexpr ColourScheme MONOCHROME_SCHEME{.normalText = 0x07, .label = 0x01, .highlight = 0x70,
                                         .menuBox = 0x07, .blank = 0x07, .helpWindow = 0x07,
                                         .helpText = 0x07, .helpBorder = 0x07};
// The same values that config.txt colours 7, 1, 1, 4, 7, 1, 7, 2 give.
constexpr ColourScheme COLOUR_SCHEME{.normalText = 0x71, .label = 0x71, .highlight = 0x47,
                                     .menuBox = 0x17, .blank = 0x70, .helpWindow = 0x10,
                                     .helpText = 0x17, .helpBorder = 0x27};
constexpr std::uint8_t MONOCHROME_VIDEO_MODE = 7;

void useColourPorts(Program& p) {
    ScreenState& s = p.ui.screen;
    s.adapterKind = AdapterKind::COLOUR;
    s.modeSelectPort = 0x3D8;
    s.statusPort = 0x3DA;
    s.videoSegment = 0xB800;
}

// The colour adapter with its own scheme, adjusted by config.txt's colour lines.
void useColourDisplay(Program& p) {
    // The built-in scheme goes in first because readConfigColours adjusts it; the other order
    // would overwrite the user's colours.
    p.ui.colours = COLOUR_SCHEME;
    readConfigColours(p);
    useColourPorts(p);
}

}  // namespace

void setMonochromeDisplay(UiRecords& ui) {
    ScreenState& s = ui.screen;
    s.adapterKind = AdapterKind::MONOCHROME;
    s.modeSelectPort = 0x3B8;
    s.statusPort = 0x3BA;
    s.videoSegment = 0xB000;
    ui.colours = MONOCHROME_SCHEME;
}

void selectDisplay(Program& p) {
    const StartupConfig& config = p.core.startupConfig;
    if (config.adapterOverride == 1) return setMonochromeDisplay(p.ui);
    // This test stands before the one for choice 1, so override 2 with choice 1 still gives the
    // colour scheme.
    if (config.adapterOverride == 2 || config.adapterChoice == 2) return useColourDisplay(p);
    // Colour ports with the monochrome attributes; config.txt colours are not read.
    if (config.adapterChoice == 1) return useColourPorts(p);
    if (p.platform.video.getMode().mode == MONOCHROME_VIDEO_MODE) return setMonochromeDisplay(p.ui);
    useColourDisplay(p);
}

}  // namespace korvel
