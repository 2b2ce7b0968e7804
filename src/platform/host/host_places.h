// Where the program's files are on the host, apart from the current directory: the data installed
// with it, the user's config.txt and the default machine directory (the XDG base directories).
#pragma once

#include <optional>
#include <string>

#include "platform/host/host_directory.h"

namespace korvel::host {

// share/korvel beside the bin directory the running program was started from, wherever the
// installation was put (cmake --install --prefix, DESTDIR, a Debian package).
std::optional<std::string> installedDataDirectory();

// $XDG_CONFIG_HOME/korvel/config.txt, else ~/.config/korvel/config.txt.
std::optional<std::string> userConfigFile();

// $XDG_DATA_HOME/korvel/machine, else ~/.local/share/korvel/machine.
std::optional<std::string> defaultMachineDirectory();

// Makes `driveC` show the installed hlpa.txt and sample command files (prepare.cmd, verify.cmd), and
// the user's config.txt, where it has none.
void addInstalledStandIns(HostDirectory& driveC);

// One line for a config.txt on `driveC` that holds line feeds but no carriage return, as a Linux
// editor saves it: the program reads lines that end in CR LF, so none of its settings were read.
// Nothing for any other config.txt, or none.
std::optional<std::string> configLineEndNotice(const HostDirectory& driveC);

}  // namespace korvel::host
