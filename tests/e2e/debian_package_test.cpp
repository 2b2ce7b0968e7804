// The Debian package as a packager builds it: dpkg-buildpackage on a clean copy of the tree (the
// files git tracks), then lintian on the .deb it writes beside that copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/korvel_process.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

bool onPath(const std::string& program) {
    return runProcess({"/bin/sh", "-c", "command -v " + program}, "").exitStatus == 0;
}

// Copies the files git tracks in the source tree into `into`; false when the tree is no checkout.
bool copyCheckout(const std::string& into) {
    const ProcessResult listed = runProcess({"/usr/bin/env", "git", "-C", KORVEL_SOURCE_DIR, "ls-files"}, "");
    if (listed.exitStatus != 0 || listed.standardOutput.empty()) return false;
    std::istringstream names(listed.standardOutput);
    for (std::string name; std::getline(names, name);) {
        const fs::path from = fs::path(KORVEL_SOURCE_DIR) / name;
        if (!fs::exists(from)) continue;  // removed, not yet committed
        const fs::path to = fs::path(into) / name;
        fs::create_directories(to.parent_path());
        fs::copy_file(from, to);  // with its permissions: debian/rules stays executable
    }
    return true;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::vector<std::string>& prefixes) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        for (const auto& prefix : prefixes) {
            if (line.starts_with(prefix)) found.push_back(line);
        }
    }
    return found;
}

TEST(Package, DpkgBuildpackageBuildsItAndLintianFindsNoErrorOrWarning) {
    for (const std::string tool : {"dpkg-buildpackage", "dh", "lintian", "git"}) {
        if (!onPath(tool)) GTEST_SKIP() << "no " << tool << " here (debhelper, lintian and git build and check the package)";
    }
    TemporaryDirectory place;
    const std::string tree = place.path() + "/korvel";
    if (!copyCheckout(tree)) GTEST_SKIP() << "the source tree is not a git checkout, so there is no clean copy to build";

    // The tests ran already: the package build leaves them out, as a packager's quick build does.
    const ProcessResult built = runProcess(
        {"/usr/bin/env", "dpkg-buildpackage", "-us", "-uc", "-b"}, tree,
        {"DEB_BUILD_OPTIONS=nocheck parallel=" + std::to_string(std::max(1u, std::thread::hardware_concurrency())),
         "DEB_BUILD_PROFILES=nocheck"});
    ASSERT_EQ(built.exitStatus, 0) << built.standardOutput.substr(built.standardOutput.size() > 4000 ? built.standardOutput.size() - 4000 : 0)
                                   << built.standardError;
    std::string deb;
    for (const auto& entry : fs::directory_iterator(place.path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("korvel_") && name.ends_with(".deb")) deb = entry.path().string();
    }
    ASSERT_FALSE(deb.empty()) << "dpkg-buildpackage wrote no korvel_*.deb beside the tree";

    const ProcessResult checked = runProcess({"/usr/bin/env", "lintian", "-I", "--pedantic", "--fail-on", "error,warning", deb}, "");
    EXPECT_EQ(checked.exitStatus, 0) << checked.standardOutput << checked.standardError;
    // Not even an info, pedantic or experimental tag: the one that stays is overridden, with its
    // reason, in debian/korvel.lintian-overrides.
    EXPECT_EQ(linesStartingWith(checked.standardOutput, {"E: ", "W: ", "I: ", "P: ", "X: "}), std::vector<std::string>{})
        << checked.standardOutput;

    // What Debian's tools add: compressed man pages, the changelog and copyright, shared runtimes.
    const ProcessResult listed = runProcess({"/usr/bin/env", "dpkg-deb", "-c", deb}, "");
    ASSERT_EQ(listed.exitStatus, 0) << listed.standardError;
    for (const std::string file :
         {"usr/bin/korvel", "usr/bin/korvel-machine", "usr/share/korvel/hlpa.txt", "usr/share/korvel/config.txt",
          "usr/share/korvel/verify.cmd", "usr/share/korvel/prepare.cmd", "usr/share/man/man1/korvel.1.gz",
          "usr/share/man/man1/korvel-machine.1.gz", "usr/share/doc/korvel/copyright", "usr/share/doc/korvel/changelog.gz"}) {
        EXPECT_NE(listed.standardOutput.find("./" + file + "\n"), std::string::npos) << file << "\n" << listed.standardOutput;
    }
    const ProcessResult depends = runProcess({"/usr/bin/env", "dpkg-deb", "-f", deb, "Depends"}, "");
    for (const std::string library : {"libstdc++6", "libgcc-s1", "libtinfo6"}) {
        EXPECT_NE(depends.standardOutput.find(library), std::string::npos) << depends.standardOutput;
    }
    const std::string root = place.path() + "/root";
    ASSERT_EQ(runProcess({"/usr/bin/env", "dpkg-deb", "-x", deb, root}, "").exitStatus, 0);
    for (const std::string program : {"korvel", "korvel-machine"}) {
        const ProcessResult version = runProcess({root + "/usr/bin/" + program, "--version"}, "");
        EXPECT_EQ(version.exitStatus, 0) << program;
        EXPECT_EQ(version.standardOutput, program + " 1.3d\n");
    }
}

}  // namespace
}  // namespace korvel
