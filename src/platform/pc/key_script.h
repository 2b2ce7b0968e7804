// The key-script language: key names, "quoted text", SNAP, SNAP:N, BREAK and BREAK:N, separated
// by white space.
#pragma once

#include <string>
#include <string_view>

#include "platform/pc/scripted_keys.h"

namespace korvel::pc {

// Appends the script's keys to `into`; on a bad token returns false, leaves `into` as it was and
// puts a message naming the token and its line into `error`.
bool parseKeyScript(std::string_view text, ScriptedKeys& into, std::string& error);

}  // namespace korvel::pc
