// The emulation's and the host's names for the one result type (platform/outcome.h), kept while
// code written against them moves to the plain names.
#pragma once

#include "platform/outcome.h"

namespace korvel::pc {

using korvel::Diagnostic;
using korvel::Done;
using korvel::Outcome;

}  // namespace korvel::pc
