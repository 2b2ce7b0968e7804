#include "drive/drive_hot_keys.h"

#include "drive/drive_control.h"
#include "drive/drive_parameters.h"
#include "drive/parameter_tables.h"
#include "drive/quick_test.h"

namespace korvel {

AfterHotKey quickTestKey(Program& p) {
    toggleQuickTest(p.drive);
    return AfterHotKey::CURSOR_BACK;
}

AfterHotKey resetDriveKey(Program& p) {
    resetDrive(p);
    selectBiosDrive(p.drive);
    makeParametersActive(p);
    return AfterHotKey::READ_ON;
}

}  // namespace korvel
