// The crash model of the replays, on traces written as strace writes them: a file replaced by a
// rename before its bytes are synced can come back torn, and one replaced by the safe sequence
// (written, synced, renamed, its directory synced) never does, and is new once the directory's
// sync is made. A model that forgot a kind of loss would let the crash replays pass unsafe code.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "faults/write_journal.h"
#include "support/korvel_process.h"

namespace korvel {
namespace {

// A pwrite64 of `bytes` at 0 with the dump that strace -e write=all gives it.
std::string tracedWrite(int fd, const std::string& path, const std::string& bytes) {
    std::string text = "100 pwrite64(" + std::to_string(fd) + "<" + path + ">, \"\"..., " + std::to_string(bytes.size()) +
                       ", 0) = " + std::to_string(bytes.size()) + "\n";
    for (std::size_t line = 0; line < bytes.size(); line += 16) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%05zx", line);
        text += std::string(" | ") + offset + "  ";
        for (std::size_t k = line; k < line + 16; ++k) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x ", k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u);
            text += (k == line + 8 ? " " : "") + std::string(k < bytes.size() ? hex : "   ");
        }
        text += " ................ |\n";
    }
    return text;
}

struct ReplacementCase {
    const char* name;
    bool synced;  // the safe sequence, else a rename of unsynced bytes
};

class Replacement : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(Replacement, TearsOnlyWhenTheBytesAreNotSyncedBeforeTheRename) {
    TemporaryDirectory scratch;
    const std::string root = scratch.path() + "/r";
    const std::string old(2048, 'o');
    const std::string fresh(2048, 'n');
    std::string trace = "100 openat(AT_FDCWD<" + root + ">, \"" + root + "/f.tmp\", O_WRONLY|O_CREAT|O_TRUNC, 0644) = 3<" +
                        root + "/f.tmp>\n" + tracedWrite(3, root + "/f.tmp", fresh);
    if (GetParam().synced) trace += "100 fsync(3<" + root + "/f.tmp>) = 0\n";
    trace += "100 close(3<" + root + "/f.tmp>) = 0\n";
    trace += "100 rename(\"" + root + "/f.tmp\", \"" + root + "/f\") = 0\n";
    if (GetParam().synced) {
        trace += "100 openat(AT_FDCWD<" + root + ">, \"" + root + "\", O_RDONLY|O_DIRECTORY) = 4<" + root + ">\n";
        trace += "100 fsync(4<" + root + ">) = 0\n";
    }
    const FileTree before{{"f", old}};
    const auto read = WriteJournal::read(scratch.write("trace.txt", trace), root, root, before);
    ASSERT_TRUE(std::holds_alternative<WriteJournal>(read)) << std::get<std::string>(read);
    const WriteJournal& journal = std::get<WriteJournal>(read);

    std::mt19937_64 random(1);
    unsigned torn = 0;
    for (const std::size_t cut : journal.syncPoints()) {
        for (int k = 0; k < 200; ++k) {
            const FileTree crashed = journal.crashState(before, cut, random);
            const auto f = crashed.find("f");
            const bool oldOrNew = f != crashed.end() && (f->second == old || f->second == fresh);
            torn += !oldOrNew;
            if (GetParam().synced && cut == journal.steps()) {
                ASSERT_TRUE(f != crashed.end() && f->second == fresh) << "the synced replacement is lost after its last sync";
            }
        }
    }
    if (GetParam().synced) {
        EXPECT_EQ(torn, 0u);
    } else {
        EXPECT_GT(torn, 0u) << "no crash state shows the unsynced bytes lost or torn";
    }
}

INSTANTIATE_TEST_SUITE_P(, Replacement,
                         ::testing::Values(ReplacementCase{"renamed_unsynced", false}, ReplacementCase{"synced_renamed_directory_synced", true}),
                         [](const ::testing::TestParamInfo<ReplacementCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
