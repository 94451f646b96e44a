// Names from archives and sprites are bytes without a stated encoding; the
// game wrote them on Windows, whose Western code page is Windows-1252. Where a
// text must be Unicode (JSON), each byte becomes the character it stands for
// in that code page, so any bytes give valid UTF-8 and the mapping can be
// undone byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace tovrel {

// Bytes below 0x80 stay as they are (control characters included: whoever
// writes the text escapes them); 0x80 to 0x9F become Windows-1252's
// characters (the five it leaves undefined, 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
// the control characters of the same number); 0xA0 to 0xFF the Latin-1
// characters of the same number.
std::string Cp1252ToUtf8(std::string_view bytes);

}  // namespace tovrel
