// The key-script language: key names, "quoted text", SNAP, SNAP:N, BREAK and BREAK:N, separated
// by white space.
#pragma once

#include <string>
#include <string_view>

#include "platform/outcome.h"
#include "platform/pc/scripted_keys.h"

namespace korvel::pc {

// Appends the script's keys to `into`; on a bad token leaves `into` as it was and gives a message
// naming the token and its line.
Outcome<Done> parseKeyScript(std::string_view text, ScriptedKeys& into);

}  // namespace korvel::pc
