// Names from archives and sprites are bytes without a stated encoding; the
// game wrote them on Windows, whose Western code page is Windows-1252. Where a
// text must be Unicode (JSON), each byte becomes the character it stands for
// in that code page, so any bytes give valid UTF-8 and the mapping can be
// undone byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrel {

// Bytes below 0x80 stay as they are (control characters included: whoever
// writes the text escapes them); 0x80 to 0x9F become Windows-1252's
// characters (the five it leaves undefined, 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
// the control characters of the same number); 0xA0 to 0xFF the Latin-1
// characters of the same number.
std::string Cp1252ToUtf8(std::string_view bytes);

// The bytes as a terminal should show them: Windows-1252's characters in
// UTF-8, and every byte that would stand for a control character (codes 0 to
// 31 and 127, and the five undefined bytes, which map to C1 controls) as
// \xNN, so that no name can move the cursor or break a line.
std::string Cp1252ForTerminal(std::string_view bytes);

// Whether every byte is below 0x80: such a name is the same in every reading.
bool IsPlainAscii(std::string_view bytes);
// The bytes in lower-case hex, two digits each ("e9" for 0xE9).
std::string BytesAsHex(std::string_view bytes);

// The reverse: UTF-8 text back to the bytes whose characters it holds, or
// nothing when the text is not valid UTF-8 or holds a character that no
// byte stands for. Utf8ToCp1252(Cp1252ToUtf8(b)) == b for all bytes b.
std::optional<std::string> Utf8ToCp1252(std::string_view text);

}  // namespace tovrel
