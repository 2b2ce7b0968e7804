/*
 * Checks how resolveDosPath turns a DOS path into a drive number, counted from 0 for A:, and a
 * reduced upper-case name, or into a DOS error when the path names no file. The calls pass 2,
 * drive C:, as the default for paths without a letter, and a flag that tells a create from an
 * open.
 */
#include <gtest/gtest.h>

#include "platform/pc/dos_path.h"
#include "platform/types.h"

namespace korvel::pc {
namespace {

TEST(DosPath, PathsStayInsideTheirDriveAsUpperCaseEightDotThree) {
    struct Case { std::string_view path; std::uint8_t drive; std::string_view reduced; };
    // A ".." takes back one directory and does nothing at the root: in sub\..\..\..\x.y the first
    // undoes sub, the other two have no effect, and X.Y is left. Forward slashes separate like
    // backslashes, and directories are cut to eight and three characters as files are.
    const Case cases[] = {
        {"config.txt", 2, "CONFIG.TXT"},
        {"b:tst.btk", 1, "TST.BTK"},
        {"A:\\LOG0.BTK", 0, "LOG0.BTK"},
        {"d:sub/Name.Ext", 3, "SUB\\NAME.EXT"},
        {"longfilename.text", 2, "LONGFILE.TEX"},
        {"verylongdirectory\\x", 2, "VERYLONG\\X"},
        {"..\\..\\hlpa.txt", 2, "HLPA.TXT"},
        {"sub\\..\\..\\..\\x.y", 2, "X.Y"},
        {"a\\b\\..\\c", 2, "A\\C"},
        {".\\file", 2, "FILE"},
        {"/etc/passwd", 2, "ETC\\PASSWD"},
        {"c:/../../etc/passwd", 2, "ETC\\PASSWD"},
        {"name.", 2, "NAME"},
        {"dir.ext\\x", 2, "DIR.EXT\\X"},
    };
    for (const Case& c : cases) {
        const ResolvedPath resolved = resolveDosPath(c.path, 2, false);
        EXPECT_TRUE(resolved.ok()) << c.path << ": error " << resolved.error;
        EXPECT_EQ(resolved.drive, c.drive) << c.path;
        EXPECT_EQ(resolved.text(), c.reduced) << c.path;
    }
}

TEST(DosPath, PathsThatNameNoFileGiveTheDosError) {
    struct Case { std::string_view path; std::uint16_t openError, createError; };
    // A bad drive or directory gives PATH_NOT_FOUND either way. When only the last name is empty
    // or invalid, as in fo?.txt, an open reports FILE_NOT_FOUND and a create PATH_NOT_FOUND. The
    // two long paths have valid parts but come to 65 characters each.
    const Case cases[] = {
        {"E:FOO.TXT", dos_error::PATH_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"z:foo", dos_error::PATH_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"1:foo", dos_error::PATH_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"", dos_error::FILE_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"b:", dos_error::FILE_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"sub\\", dos_error::FILE_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"..", dos_error::FILE_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"a.b.c", dos_error::FILE_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"fo?.txt", dos_error::FILE_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"*.btk", dos_error::FILE_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {".txt", dos_error::FILE_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"a|b\\c", dos_error::PATH_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"a\\\\b", dos_error::PATH_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r\\s\\t\\u\\v\\w\\x\\y\\z\\a\\b\\c\\d\\e\\f\\g",
         dos_error::PATH_NOT_FOUND, dos_error::PATH_NOT_FOUND},
        {"abcdefgh\\abcdefgh\\abcdefgh\\abcdefgh\\abcdefgh\\abcdefgh\\abcdefgh\\xy",
         dos_error::PATH_NOT_FOUND, dos_error::PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveDosPath(c.path, 2, false).error, c.openError) << "open " << c.path;
        EXPECT_EQ(resolveDosPath(c.path, 2, true).error, c.createError) << "create " << c.path;
    }
}

}  // namespace
}  // namespace korvel::pc
