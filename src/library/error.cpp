/*
 * Defines the destructors of the library's error types out of line, one definition for each.
 */
#include "tovrel/error.h"

namespace tovrel {

Error::~Error() = default;
FileError::~FileError() = default;
ArchiveError::~ArchiveError() = default;
EntryNotFoundError::~EntryNotFoundError() = default;
SpriteError::~SpriteError() = default;
ImageError::~ImageError() = default;
PackError::~PackError() = default;

}  // namespace tovrel
