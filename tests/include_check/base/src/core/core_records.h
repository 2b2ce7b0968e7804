// Records with a constexpr accessor.
#pragma once
// QUIT is enumerator 1, so the initial activeFunction of 0, which is PARAMETERS, reads as not
// quitting.
enum class MainMenuItem : unsigned char { PARAMETERS, QUIT };
constexpr unsigned functionNumber(MainMenuItem item) { return static_cast<unsigned>(item); }
struct CoreRecords {
    unsigned char activeFunction = 0;
    bool quitting() const { return activeFunction == functionNumber(MainMenuItem::QUIT); }
};
