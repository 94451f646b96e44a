// Names taken from data (archive entry names, DEF frame names, list lines,
// objects-list names, type names) become path components only in a safe form,
// so that no output is ever written outside the output root.
//
// The mapping, applied to one component:
// - the empty name stays empty: it leaves two separators in a row, which the
//   file system takes as one, so the output lands one level higher, as it
//   always has (object folders of unnamed types lie directly in "mapobjects");
// - every separator ("\" and "/") and every control character (codes 0 to
//   31 and 127) becomes "_"; under the Windows rules also each of : * ? " < > |;
// - the name "." becomes "_" and ".." becomes "__";
// - under the Windows rules every dot and blank at the end of the name becomes
//   "_" (Windows would drop them), and a device name (CON, PRN, AUX, NUL,
//   COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$, in any case, alone or before
//   a ".") gets a "_" in front.
// A name that needs none of this keeps its spelling. The mapping is the same
// on every run; different names can map to the same safe name.
#pragma once

#include <string>
#include <string_view>

namespace tovrel {

enum class NameRules { Posix, Windows };

#ifdef _WIN32
inline constexpr NameRules kNativeNameRules = NameRules::Windows;
#else
inline constexpr NameRules kNativeNameRules = NameRules::Posix;
#endif

std::string SafeName(std::string_view name, NameRules rules = kNativeNameRules);

// True when SafeName leaves the name as it is.
bool IsSafeName(std::string_view name, NameRules rules = kNativeNameRules);

}  // namespace tovrel
