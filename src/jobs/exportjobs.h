// The three export jobs. Each runs to its end and reports through the front end.
#pragma once

#include <cstdint>

#include "app/frontend.h"
#include "app/programstate.h"

namespace tovrel {

// Every frame of the map objects' sprites, one folder per type and object.
// Exceptions pass on to the caller (the error box).
void ExportMapObjects(const ProgramState& state, FrontEnd& frontEnd);

// The sprite archive, whole (WholeSpriteArchive) or from list ListNumber.
// Never raises; the outcome is the caption.
void ExportSpriteLod(const ProgramState& state, FrontEnd& frontEnd, uint16_t ListNumber);

// The bitmap archive, whole (WholeBitmapArchive) or from list ListNumber.
// Never raises; the outcome is the caption.
void ExportBitmapLod(const ProgramState& state, FrontEnd& frontEnd, uint16_t ListNumber);

}  // namespace tovrel
