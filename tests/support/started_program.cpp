#include "support/started_program.h"

#include "data/bad_track_list.h"
#include "drive/drive_parameters.h"
#include "drive/parameter_tables.h"

namespace korvel {

void prepareProgram(Program& p, const pc::VideoAdapter& video, const ColourScheme& colours) {
    p.core.defaultDrive = p.platform.dos.defaultDrive();
    ScreenState& screen = p.ui.screen;
    screen.adapterKind = video.kind() == pc::AdapterKind::COLOUR ? AdapterKind::COLOUR : AdapterKind::MONOCHROME;
    screen.videoSegment = video.segment();
    screen.statusPort = video.statusPort();
    screen.modeSelectPort = video.modeSelectPort();
    p.ui.colours = colours;
    screen.boxAttribute = colours.menuBox;
    initialiseDriveTables(p);
    loadStartupParameters(p);
    clearBadTrackList(p);
    p.data.badTrackCount = 0;
}

}  // namespace korvel
