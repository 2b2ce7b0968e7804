// Command tails and command files run by start-up, on a whole emulated machine: what they did to
// the parameters, the drives and the screen.
#include "commands/run_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/program_run.h"
#include "platform/pc/dos_emulation.h"
#include "platform/pc/dos_path.h"
#include "support/test_machine.h"

namespace korvel {
namespace {

struct CommandFile {
    char drive = 'C';
    std::string name;
    std::string bytes;
    pc::FileAttribute attribute = pc::FileAttribute::NORMAL;
};

// A drive of AT type 1 (306 x 4), small enough that whole runs over it are quick.
TestDrive typeOneDrive(std::optional<unsigned> interleave = 3) {
    TestDrive drive;
    drive.geometry = {306, 4, 17};
    drive.cmosType = 1;
    drive.interleave = interleave;
    return drive;
}

// A machine with one drive of type 1, the command tail and the files on its DOS drives.
std::unique_ptr<TestMachine> commandMachine(const std::vector<std::string>& tail,
                                            const std::vector<CommandFile>& files) {
    TestMachineOptions options;
    options.drives[0] = typeOneDrive();
    options.commandTail = tail;
    auto machine = std::make_unique<TestMachine>(options);
    for (const CommandFile& file : files) {
        machine->drive(file.drive)->addFile(file.name, file.bytes, file.attribute);
    }
    return machine;
}

// A DOS over the machine's drives and clock, except that reading the file opened under one name
// fails with "access denied", as a damaged disk would.
class UnreadableFileDos : public pc::DosEmulation {
public:
    UnreadableFileDos(TestMachine& machine, std::string_view unreadablePath)
        : DosEmulation(machine.video(), machine.clock(),
                       {machine.drive('A'), machine.drive('B'), machine.drive('C'), machine.drive('D')}),
          unreadablePath_(pc::upperCaseName(unreadablePath)) {}

    DosResult openFile(std::string_view path, std::uint8_t access) override {
        const DosResult opened = DosEmulation::openFile(path, access);
        if (!opened.failed() && pc::upperCaseName(path) == unreadablePath_) unreadableHandle_ = opened.ax;
        return opened;
    }
    DosResult closeFile(std::uint16_t handle) override {
        if (handle == unreadableHandle_) unreadableHandle_.reset();
        return DosEmulation::closeFile(handle);
    }
    DosResult readFile(std::uint16_t handle, std::span<std::uint8_t> into) override {
        if (handle == unreadableHandle_) return DosResult{true, dos_error::ACCESS_DENIED};
        return DosEmulation::readFile(handle, into);
    }

private:
    std::string unreadablePath_;
    std::optional<std::uint16_t> unreadableHandle_;
};

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += " " + word;
    return text;
}

bool formattedAt(TestMachine& machine, unsigned drive, unsigned cylinder, unsigned head,
                 unsigned interleave) {
    return machine.track(drive, cylinder, head) ==
           pc::TrackFormat::interleaved(cylinder, head, 17, interleave);
}

TEST(CommandTail, SetsParametersFromTheTailAndCommandFiles) {
    // Without config.txt the interleave is 2 and the verifies per format 2.
    // A 300-byte command file with "il 3" whose "i" is byte `at`.
    const auto interleaveAt = [](std::size_t at) {
        std::string bytes = "np 5" + std::string(at - 4, ' ') + "il 3\r\n";
        bytes.resize(300, ' ');
        return bytes;
    };
    // "./" changes no directory: names that only the cut to 40 characters tells apart.
    std::string here;
    for (int step = 0; step < 17; ++step) here += "./";
    struct Case {
        std::vector<std::string> tail;
        std::vector<CommandFile> files;
        std::string keys;
        unsigned interleave;
        unsigned verifies;
        unsigned drive = 0;
    };
    const std::vector<Case> cases = {
        {{"il:3"}, {}, "", 3, 2},
        {{"il,3"}, {}, "", 3, 2},
        {{"IL", "3"}, {}, "", 3, 2},
        {{"CF", "SETUP"}, {{'C', "SETUP.CMD", "il 3\r\n"}}, "", 3, 2},
        {{"Cf", "setup"}, {{'C', "SETUP.CMD", "il 3\r\n"}}, "", 2, 2},  // a mixed pair is no code
        {{"cf", "b:setup"}, {{'B', "SETUP.CMD", "il 3\r\n"}}, "", 3, 2},
        {{"cf", "setup", "np", "4"}, {{'C', "setup.cmd", "il 3\r\nnp 5\r\n"}}, "", 3, 4},
        // Inside a command file cf is passed over and its name is plain text.
        {{"cf", "setup"}, {{'C', "SETUP.CMD", "cf other\r\n"}, {'C', "OTHER.CMD", "il 3\r\n"}}, "", 2, 2},
        // Only the first 255 bytes count: "il" at bytes 254 and 255 is no code.
        {{"cf", "setup"}, {{'C', "SETUP.CMD", interleaveAt(254)}}, "", 2, 5},
        {{"cf", "setup"}, {{'C', "SETUP.CMD", interleaveAt(250)}}, "", 3, 5},
        // "il" at bytes 253 and 254: its argument would lie behind byte 254, so il is passed over.
        {{"cf", "setup"}, {{'C', "SETUP.CMD", interleaveAt(253)}}, "", 2, 5},
        // The name is cut to 40 characters before ".cmd" is appended.
        {{"cf", here + "setupx"}, {{'C', "SETUPX.CMD", "il 3\r\n"}}, "", 3, 2},
        {{"cf", here + "./setup"}, {{'C', "SETU.CMD", "il 3\r\n"}, {'C', "SETUP.CMD", "il 4\r\n"}}, "", 3, 2},
        {{"cf", "setup", "il", "3"}, {{'C', "SETUP.CMD", ""}}, "", 3, 2},  // an empty file
        // Values the parameter screen refuses are passed over.
        {{"il", "0"}, {}, "", 2, 2},
        {{"il", "17"}, {}, "", 2, 2},
        {{"il", "16"}, {}, "", 16, 2},
        {{"il", "259"}, {}, "", 3, 2},     // the low byte
        {{"il", "65539"}, {}, "", 2, 2},   // above 65535
        {{"il", "x3"}, {}, "", 2, 2},      // no leading digit: 0
        {{"il", "3x"}, {}, "", 3, 2},      // the leading digits
        {{"np", "0"}, {}, "", 2, 0},
        {{"dn", "257"}, {}, "", 2, 2, 1},  // the low byte
        {{"dn", "2"}, {}, "", 2, 2, 0},    // only drives 0 and 1
        {{"il"}, {}, "", 2, 2},            // no argument at the text's end
        // A key during a format does not end command-file mode.
        {{"fm", "il", "3"}, {}, "BREAK:3", 3, 2},
    };
    for (const Case& c : cases) {
        const auto built = commandMachine(c.tail, c.files);
        TestMachine& machine = *built;
        machine.type(c.keys);
        const auto program = runProgram(machine);
        const std::string row = "tail:" + joined(c.tail);
        EXPECT_EQ(program->drive.parameters.interleave(), c.interleave) << row;
        EXPECT_EQ(program->drive.parameters.verifiesPerFormat(), c.verifies) << row;
        EXPECT_EQ(program->drive.parameters.currentDrive(), c.drive) << row;
        EXPECT_EQ(machine.text(5, 30, 9), "MAIN MENU") << row;
        EXPECT_FALSE(program->commands.commandMode) << row;
    }
}

TEST(CommandTail, CommandFileSelectsAndFormatsDriveOneBeforeTheRestOfTheTail) {
    TestMachineOptions options;
    options.drives = {typeOneDrive(), typeOneDrive(std::nullopt)};
    options.commandTail = {"cf", "setup", "il", "3"};
    TestMachine machine(options);
    machine.drive('C')->addFile("SETUP.CMD", "dn 1\r\nfm\r\n");
    const auto program = runProgram(machine);

    // Formatted at the interleave in force then (2); the interleave 3 came after.
    EXPECT_TRUE(formattedAt(machine, 1, 0, 0, 2));
    EXPECT_TRUE(formattedAt(machine, 1, 305, 3, 2));
    EXPECT_TRUE(formattedAt(machine, 0, 0, 0, 3));  // drive 0 untouched
    EXPECT_EQ(program->drive.parameters.currentDrive(), 1);
    EXPECT_EQ(program->drive.parameters.interleave(), 3);
    EXPECT_EQ(machine.text(5, 30, 9), "MAIN MENU");
}

TEST(CommandTail, AKeyStoppingAVerifyEndsCommandFileMode) {
    struct Case {
        std::string keys;
        bool formatRuns;
    };
    const Case cases[] = {{"", true}, {"BREAK:3", false}};
    for (const Case& c : cases) {
        const auto built = commandMachine({"nt", "fm"}, {});
        TestMachine& machine = *built;
        machine.type(c.keys);
        const auto program = runProgram(machine);
        // fm would lay the tracks down again at interleave 2.
        EXPECT_EQ(formattedAt(machine, 0, 0, 0, 2), c.formatRuns) << "keys: " << c.keys;
        EXPECT_EQ(program->engine.run.abortedByKey, !c.formatRuns) << "keys: " << c.keys;
        EXPECT_EQ(machine.text(5, 30, 9), "MAIN MENU") << "keys: " << c.keys;
    }
}

// Each run command starts its kind; a key that stops the run ends the file, but for fm.
TEST(CommandTail, EachRunCommandStartsItsKindAndAKeyStopEndsTheFileButAfterAFormat) {
    struct Case {
        std::string code;
        TestKind kind;
        bool restRuns;
    };
    const Case cases[] = {{"nt", TestKind::NON_DEST_VERIFY, false},
                          {"dt", TestKind::DEST_RW_TEST, false},
                          {"ft", TestKind::FORMAT_RW_TEST, false},
                          {"fm", TestKind::FORMAT_DRIVE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.code);
        const auto built = commandMachine({c.code, "il", "3"}, {});
        TestMachine& machine = *built;
        machine.type("BREAK:3");
        const auto program = runProgram(machine);
        EXPECT_EQ(program->engine.run.kind, c.kind);
        EXPECT_TRUE(program->engine.run.abortedByKey);
        EXPECT_EQ(program->drive.parameters.interleave(), c.restRuns ? 3 : 2);
        EXPECT_EQ(machine.text(5, 30, 9), "MAIN MENU");
    }
}

TEST(CommandTail, PrintInACommandFileStartsAVerify) {
    TestMachineOptions options;
    TestDrive drive = typeOneDrive();
    drive.defects = {pc::Defect{5, 1, 3, pc::DefectKind::ECC}};
    options.drives[0] = drive;
    options.commandTail = {"cf", "setup"};
    TestMachine machine(options);
    machine.drive('C')->addFile("SETUP.CMD", "print\r\n");
    const auto program = runProgram(machine);
    // The verify found the defect and recorded head 1, cylinder 5.
    EXPECT_EQ(std::string(program->engine.errorTrackList.begin(), program->engine.errorTrackList.begin() + 12),
              "1 \r\n5    \r\n\xFF");
}

TEST(CommandTail, QuickTestGivesBackTheVerifiesACommandSet) {
    const auto built = commandMachine({"cf", "setup"}, {{'C', "SETUP.CMD", "np 3\r\n"}});
    TestMachine& machine = *built;
    // F7 NUMBER OF VERIFIES/FORMAT on the parameter screen, after each Alt-T on the main menu.
    std::vector<std::string> shown;
    machine.keys().setSnapshotHandler([&] { shown.push_back(machine.text(10, 39, 2)); });
    machine.type("F1 SNAP ESC ALT-T F1 SNAP ESC ALT-T F1 SNAP");
    runProgram(machine);
    EXPECT_EQ(shown, (std::vector<std::string>{"3 ", "1 ", "3 "}));
}

TEST(CommandTail, ACommandFileThatCannotBeOpenedOrReadIsReportedAndTheTailGoesOn) {
    struct Case {
        std::vector<std::string> tail;
        std::vector<CommandFile> files;
        std::string message;
        std::string unreadable = {};  // a file that opens but cannot be read
    };
    const std::string longName(50, 'a');
    const std::vector<Case> cases = {
        {{"cf", "SETUP", "il", "3"}, {}, "SETUP.cmd NOT FOUND"},
        {{"cf", "setup", "il", "3"}, {{'C', "SETUP.CMD", "np 5", pc::FileAttribute::READ_ONLY}}, "DRIVE ACCESS ERROR"},
        {{"cf", "e:setup", "il", "3"}, {}, "DRIVE ACCESS ERROR"},
        {{"cf", "setup", "il", "3"}, {{'C', "SETUP.CMD", "np 5"}}, "DRIVE ACCESS ERROR", "setup.cmd"},
        // The name is cut to 40 characters; the message shows the whole path with its ".cmd".
        {{"cf", longName, "il", "3"}, {}, std::string(40, 'a') + ".cmd NOT FOUND"},
        // A data-file name too long for its path is refused like a drive that does not answer.
        {{"lb", std::string(36, 'b'), "il", "3"}, {}, "DRIVE ACCESS ERROR"},
    };
    for (const Case& c : cases) {
        const auto built = commandMachine(c.tail, c.files);
        TestMachine& machine = *built;
        UnreadableFileDos dos(machine, c.unreadable);
        Platform platform = machine.platform();
        Platform faulty{platform.disk, platform.memory, platform.cmos, platform.video, platform.keyboard, dos,
                        platform.programSegment};
        std::vector<std::string> shown;
        machine.keys().setSnapshotHandler([&] {
            shown = {machine.text(15, 20, static_cast<unsigned>(c.message.size())), machine.text(16, 20, 26)};
        });
        machine.type("SNAP SPACE");
        const auto program = runProgram(faulty);
        const std::string row = "tail:" + joined(c.tail);
        EXPECT_EQ(shown, (std::vector<std::string>{c.message, "PRESS ANY KEY TO CONTINUE."})) << row;
        EXPECT_EQ(program->drive.parameters.interleave(), 3) << row;
        EXPECT_EQ(program->drive.parameters.verifiesPerFormat(), 2) << row;
        EXPECT_EQ(machine.text(5, 30, 9), "MAIN MENU") << row;
        EXPECT_EQ(dos.openHandleCount(), 0u) << row;
    }
}

}  // namespace
}  // namespace korvel
