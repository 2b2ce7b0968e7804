/*
 * Overwrites both working counts at each switch without saving them: switching off brings back the
 * normal counts, which runParameterScreen keeps on exit while the test is off.
 */
#include "drive/quick_test.h"

namespace korvel {

void toggleQuickTest(DriveRecords& drive) {
    QuickTestState& quickTest = drive.quickTest;
    DriveParameters& parameters = drive.parameters;
    quickTest.on = !quickTest.on;
    if (quickTest.on) {
        parameters.setVerifiesPerFormat(QUICK_TEST_VERIFIES);
        parameters.setFormatCount(QUICK_TEST_FORMATS);
    } else {
        parameters.setVerifiesPerFormat(quickTest.normalVerifiesPerFormat);
        parameters.setFormatCount(quickTest.normalFormatCount);
    }
}

}  // namespace korvel
