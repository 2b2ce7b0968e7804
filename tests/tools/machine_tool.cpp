/*
 * Runs the built tool through small helpers that check its exit status and output with non-fatal
 * expectations, so a test carries on after a mismatch.
 */
#include "machine_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvel {

void expectRefused(const std::vector<std::string>& arguments, const char* message, const std::string& workingDirectory) {
    std::string command;
    for (const auto& word : arguments) command += word + " ";
    const ProcessResult result = tool(arguments, workingDirectory);
    EXPECT_EQ(result.exitStatus, 2) << command;
    EXPECT_NE(result.standardError.find(message), std::string::npos) << command << "gave: " << result.standardError;
}

nlohmann::json showJson(const std::string& directory) {
    const ProcessResult shown = tool({"show", directory, "--json"}, "/");
    EXPECT_EQ(shown.exitStatus, 0) << shown.standardError;
    // With exceptions off, bad text parses to a discarded value; the two null drives returned
    // instead keep drives[0] and drives[1] present.
    nlohmann::json doc = nlohmann::json::parse(shown.standardOutput, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << shown.standardOutput;
    return doc.is_discarded() ? nlohmann::json{{"drives", {nullptr, nullptr}}} : doc;
}

unsigned killTrials() {
    const char* asked = std::getenv("KORVEL_FAULT_TRIALS");
    // atoi gives 0 for text that is no number, so that falls back to 12 too.
    return asked != nullptr && std::atoi(asked) > 0 ? static_cast<unsigned>(std::atoi(asked)) : 12;
}

}  // namespace korvel
