/*
 * Matches the scheme in any letter case, then scans the whole address for refused characters.
 */
#include "platform/webaddress.h"

#include "platform/asciicase.h"

namespace tovrel::platform {

bool IsOpenableWebAddress(const std::string& address) {
    std::string lower;
    for (char c : address) lower.push_back(FoldAscii(c));
    const size_t rest = lower.starts_with("https://") ? 8 : lower.starts_with("http://") ? 7 : 0;
    if (rest == 0 || address.size() == rest) return false;
    for (char c : address) {
        // Where char is signed, bytes above 127 would otherwise count as below 32.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u == 127 || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`') return false;
    }
    return true;
}

}  // namespace tovrel::platform
