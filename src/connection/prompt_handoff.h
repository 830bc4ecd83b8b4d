#pragma once
// Where an unfinished daemon line is offered to the pass-phrase and user-name prompt answerers.
#include "line_reader.h"

namespace corvix {

// Gives the unfinished text to the prompt answerers of connection `index`; the one that answers empties
// the carry-over so that the prompt never becomes a line. True when one answered. A negative index
// (the version probe) answers nothing.
bool OfferUnfinishedLine(int index, DaemonLineBuffer& buffer);

}  // namespace corvix
