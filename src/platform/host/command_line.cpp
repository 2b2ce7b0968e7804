// Reading the options. Only the words after "--" are the program's command tail: the program
// finds its two-letter codes inside words, so a stray word must never become one.
#include "platform/host/command_line.h"

#include <string_view>

namespace korvel::host {

namespace {

// "--keys FILE" or "--keys=FILE": the value, taking the next argument in the first form.
Outcome<std::string> optionValue(std::string_view argument, std::string_view name,
                                 std::span<const char* const> arguments, std::size_t& index) {
    // Both forms can lack a value, so the message is made before the form is known.
    const Diagnostic missing{"", 0, std::string(name) + " needs a value"};
    if (argument.size() > name.size() && argument[name.size()] == '=') {
        std::string value(argument.substr(name.size() + 1));
        if (value.empty()) return missing;
        return value;
    }
    // An empty next argument counts as missing, as in --keys "". Otherwise it is taken as it
    // stands, even when it begins with a dash.
    if (index + 1 >= arguments.size() || std::string_view(arguments[index + 1]).empty()) return missing;
    // The index belongs to parseCommandLine's loop: moving it here keeps the value from being read
    // as an option of its own.
    return std::string(arguments[++index]);
}

// The character after the name must be '=', so --keysX does not pass for --keys and ends as an
// unknown option.
bool isOption(std::string_view argument, std::string_view name) {
    return argument == name || (argument.starts_with(name) && argument.size() > name.size() &&
                                argument[name.size()] == '=');
}

// fast, real (1) or N, a whole number of times faster than real.
std::optional<Pace> paceOf(std::string_view value) {
    if (value == "fast") return Pace{Pace::FAST};
    if (value == "real") return Pace{1};
    constexpr std::uint32_t FASTEST = 1'000'000;
    std::uint32_t times = 0;
    for (const char digit : value) {
        // Tested before the multiplication, so that no length of digits can overflow: a value of
        // at most 100000 grows to at most 1000009 here, and the range check after the loop refuses
        // what lies above FASTEST. 1000005 passes this test at every digit and fails there.
        if (digit < '0' || digit > '9' || times > FASTEST / 10) return std::nullopt;
        times = times * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    // Zero is no pace, so 0 and 000 are refused, while leading zeros before a number do no harm:
    // 007 gives 7.
    if (value.empty() || times == 0 || times > FASTEST) return std::nullopt;
    return Pace{times};
}

}  // namespace

// Works in two stages: up to "--" every word must be an option or the value of one, and the first
// that is not ends the parse with its message; after it the words are copied unread. An option
// given twice keeps its last value.
Outcome<CommandLineOptions> parseCommandLine(std::span<const char* const> arguments) {
    CommandLineOptions options;
    std::size_t index = 0;
    for (; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        // Stepping past the separator starts the copying loop at the first tail word. A second
        // "--" is then a tail word itself. Without a separator the index ends at the argument
        // count and the tail stays empty.
        if (argument == "--") {
            ++index;
            break;
        }
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version" || argument == "-V") {
            options.version = true;
        } else if (isOption(argument, "--machine")) {
            options.machineDirectory = KORVEL_TRY(optionValue(argument, "--machine", arguments, index));
        } else if (isOption(argument, "--keys")) {
            options.keyScript = KORVEL_TRY(optionValue(argument, "--keys", arguments, index));
        } else if (isOption(argument, "--screen")) {
            options.screenFile = KORVEL_TRY(optionValue(argument, "--screen", arguments, index));
        } else if (isOption(argument, "--pace")) {
            const std::string value = KORVEL_TRY(optionValue(argument, "--pace", arguments, index));
            const auto pace = paceOf(value);
            if (!pace) {
                return Diagnostic{"", 0, "--pace takes fast, real or N (1 to 1000000 times faster than real), not " + value};
            }
            options.pace = *pace;
        } else if (argument.starts_with("-") && argument.size() > 1) {
            return Diagnostic{"", 0, "unknown option " + std::string(argument) + " (korvel --help lists the options)"};
        } else {
            // Bare words come here, and so do an empty argument and a lone "-", which the test
            // above leaves out by its length.
            return Diagnostic{"", 0, std::string(argument) +
                                         " is not an option; command tail words come after --, as in korvel -- " +
                                         std::string(argument)};
        }
    }
    for (; index < arguments.size(); ++index) options.tailWords.emplace_back(arguments[index]);
    // Checked only after the whole line is read, because --headless may follow the options that
    // need it. A request for help or the version is let through regardless. With both files given,
    // the message names --keys.
    if ((options.keyScript || options.screenFile) && !options.headless && !options.help && !options.version) {
        return Diagnostic{"", 0, std::string(options.keyScript ? "--keys" : "--screen") + " works only with --headless"};
    }
    return options;
}

// Nothing ties this text to parseCommandLine: an option added there has to be described here too.
std::string usageText() {
    return "Usage: korvel [--machine DIR] [--headless] [--keys FILE] [--screen FILE]\n"
           "              [--pace fast|real|N] [-h|--help] [-V|--version]\n"
           "              [-- COMMAND TAIL WORDS ...]\n"
           "\n"
           "Runs KORVEL, the hard-disk preparation utility, on an emulated PC/AT.\n"
           "\n"
           "  --machine DIR  the machine directory (default: $XDG_DATA_HOME/korvel/machine,\n"
           "                 or ~/.local/share/korvel/machine, made on first use)\n"
           "  --headless     run without a terminal\n"
           "  --keys FILE    with --headless: the key script to type\n"
           "  --screen FILE  with --headless: write screen records to FILE\n"
           "  --pace fast|real|N  how the host takes the drives' time: fast (the default)\n"
           "                 as fast as it can, the clock still showing that time; real in\n"
           "                 real time; N, N times faster than real\n"
           "  -h, --help     show this text\n"
           "  -V, --version  show the version\n"
           "\n"
           "A key script holds key names (RET, ESC, F1, S-F1, ALT-X, ...), \"quoted text\",\n"
           "SNAP (record the screen when the program next waits for a key), SNAP:N (record\n"
           "it at the N-th keyboard poll from here), BREAK and BREAK:N (a key that the next\n"
           "poll, or the N-th, finds waiting: it stops a test run).\n"
           "\n"
           "The words after -- are the program's command tail (at most 126 characters),\n"
           "for example: korvel -- cf setup. The current directory is drive C:.\n"
           "Exit status: the program's own (0 after QUIT), 1 when the machine fails,\n"
           "2 for a bad command line or machine, 3 when the key script ran out,\n"
           "130 after Ctrl-C.\n";
}

std::string versionText() { return std::string("korvel ") + releaseName() + "\n"; }

const char* releaseName() { return KORVEL_RELEASE; }

}  // namespace korvel::host
