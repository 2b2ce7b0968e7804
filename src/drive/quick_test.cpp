#include "drive/quick_test.h"

#include "drive/parameter_screen.h"
#include "test/status_fields.h"

namespace korvel {
namespace {

// The main-menu functions whose screens show the two counts.
constexpr std::uint8_t PARAMETER_SCREEN_FUNCTION = 0;
constexpr std::uint8_t PERFORM_TEST_FUNCTION = 4;

}  // namespace

void toggleQuickTest(Program& p) {
    QuickTestState& quickTest = p.drive.quickTest;
    DriveParameters& parameters = p.drive.parameters;
    quickTest.on = !quickTest.on;
    if (quickTest.on) {
        parameters.setVerifiesPerFormat(QUICK_TEST_VERIFIES);
        parameters.setFormatCount(QUICK_TEST_FORMATS);
    } else {
        parameters.setVerifiesPerFormat(quickTest.normalVerifiesPerFormat);
        parameters.setFormatCount(quickTest.normalFormatCount);
    }
    if (p.ui.menu.isMainMenu) return;
    if (p.core.activeFunction == PARAMETER_SCREEN_FUNCTION) refreshParameterScreen(p, ParameterRows::ALL);
    if (p.core.activeFunction == PERFORM_TEST_FUNCTION) showRunParameters(p);
}

}  // namespace korvel
