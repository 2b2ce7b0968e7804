/*
 * Keeps the changing values on the PERFORM TEST screen current, each at a fixed row and column
 * beside labels drawn beforehand. A run reports through TestScreenProgress, whose methods pass the
 * values on to the show functions. The location display relies on order: head 0 of a cylinder
 * draws both numbers, and later heads overwrite only the head.
 */
#include "engine/status_fields.h"

#include "engine/elapsed_clock.h"
#include "engine/screen_place.h"

namespace korvel {

namespace {

constexpr std::uint8_t ERROR_CODE_ROW = 8;
constexpr std::uint8_t PARAMETER_VALUE_COLUMN = 13;
constexpr std::uint8_t FORMAT_COUNT_ROW = 6;
constexpr std::uint8_t VERIFY_COUNT_ROW = 7;
constexpr std::uint8_t PASS_ROW = 16;
constexpr std::uint8_t FORMAT_PASS_COLUMN = 47;
constexpr std::uint8_t VERIFY_PASS_COLUMN = 53;
constexpr std::uint8_t LOCATION_ROW = 16;
constexpr std::uint8_t CYLINDER_COLUMN = 23;
constexpr std::uint8_t HEAD_COLUMN = 30;
// clearCells clears one cell more than it is given: 6 cells for a number, 13 for the location.
constexpr std::uint8_t NUMBER_FIELD_CELLS = 5;
// Thirteen cells from column 23 reach column 35, so one clear covers both the cylinder and the
// head at column 30.
constexpr std::uint8_t LOCATION_CELLS = 12;
constexpr std::uint8_t NOTICE_ROW = 10;
constexpr std::uint8_t NOTICE_CLEAR_COLUMN = 25;

void clearNoticeRow(ScreenContext& s) { clearRowFrom(s, NOTICE_ROW, NOTICE_CLEAR_COLUMN); }

// Clearing first keeps old digits from trailing a shorter number: 12 over 345 would read 125. A
// format pass field fills columns 47 to 52, ending just before the verify field at 53.
void showNumberField(ScreenContext& s, std::uint8_t row, std::uint8_t column, std::uint16_t value) {
    placeCursor(s, row, column);
    clearCells(s, NUMBER_FIELD_CELLS);
    printNumber(s, value);
}

}  // namespace

void showErrorCode(ScreenContext& s, std::uint8_t status) {
    placeCursor(s, ERROR_CODE_ROW, PARAMETER_VALUE_COLUMN);
    printHexByte(s, status);
}

void showRunParameters(ScreenContext& s, const DriveParameters& parameters) {
    showNumberField(s, FORMAT_COUNT_ROW, PARAMETER_VALUE_COLUMN, parameters.formatCount());
    showNumberField(s, VERIFY_COUNT_ROW, PARAMETER_VALUE_COLUMN, parameters.verifiesPerFormat());
}

void showFormatPass(ScreenContext& s, std::uint16_t value) {
    showNumberField(s, PASS_ROW, FORMAT_PASS_COLUMN, value);
}

void showVerifyPass(ScreenContext& s, std::uint16_t value) {
    showNumberField(s, PASS_ROW, VERIFY_PASS_COLUMN, value);
}

void showFormattingNotice(ScreenContext& s) {
    printAt(s, 10, 26, "HARD DRIVE NOW FORMATTING$", s.ui.colours.highlight);
}

void showLocation(ScreenContext& s, std::uint16_t cylinder, std::uint8_t head, RunPhase phase) {
    placeCursor(s, LOCATION_ROW, CYLINDER_COLUMN);
    clearCells(s, LOCATION_CELLS);
    // Marking passes leave the location blank.
    if (phase != RunPhase::PHASE_TEST) return;
    printNumber(s, cylinder);
    showNextHead(s, head);
}

// Nothing is cleared here: heads rise within a cylinder, so each number covers the one before.
void showNextHead(ScreenContext& s, std::uint8_t head) {
    placeCursor(s, LOCATION_ROW, HEAD_COLUMN);
    printNumber(s, head);
}

void TestScreenProgress::formatPassBegins(std::uint16_t formatPass, std::uint16_t testPassesDone) {
    showFormatPass(s_, formatPass);
    showVerifyPass(s_, testPassesDone);
    // The question asked before a format starts in this row at column 25 and may still be there.
    clearNoticeRow(s_);
    showFormattingNotice(s_);
}

void TestScreenProgress::formatPassEnds() { clearNoticeRow(s_); }

void TestScreenProgress::testPassBegins(std::uint16_t testPass) { showVerifyPass(s_, testPass); }

void TestScreenProgress::track(std::uint16_t cylinder, std::uint8_t head, RunPhase phase) {
    // Heads after the first of a cylinder find its number and the head before already shown (a
    // head number wrapped round to 0 shows the whole location again).
    if (head == 0 || phase != RunPhase::PHASE_TEST) {
        showLocation(s_, cylinder, head, phase);
    } else {
        showNextHead(s_, head);
    }
}

// Printed without clearing, which works because appendErrorTrack only ever raises the count.
void TestScreenProgress::errorTracksFound(std::uint16_t count) {
    placeCursor(s_, ERROR_TRACK_COUNT_ROW, ERROR_TRACK_COUNT_COLUMN);
    printNumber(s_, count);
}

void TestScreenProgress::elapsedTimeDue() { updateElapsedTime(s_, clock_); }

}  // namespace korvel
