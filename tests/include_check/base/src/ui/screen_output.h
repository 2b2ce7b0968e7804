// An operation of ui over its own context.
#pragma once
#include "ui/screen_context.h"
void printString(ScreenContext& s, const char* text);
