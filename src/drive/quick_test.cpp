#include "drive/quick_test.h"

#include "drive/parameter_screen.h"
#include "engine/status_fields.h"

namespace korvel {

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
    // The screens that show the two counts.
    const std::uint8_t function = p.core.activeFunction;
    if (function == functionNumber(MainMenuItem::PARAMETERS)) refreshParameterScreen(p, ParameterRows::ALL);
    if (function == functionNumber(MainMenuItem::PERFORM_TEST)) showRunParameters(p);
}

}  // namespace korvel
