#pragma once
// A simulator trace line as the user reads it, and as one JSON object for programs. Both are
// made from the line alone, byte for byte the same for the same line, so that two runs can be
// compared with diff. Text of the keypad (8-bit, one byte a character) comes out in UTF-8; a
// control character is escaped, never written raw to a terminal.
#include <string>

#include "runtime/Runtime.h"

namespace qz {

// One readable line without its newline, a part the trace line does not have left out:
//   "     1250 ms  keypad 07  action  key 1 slot 0 Press  #2 UART  <text>  hex 50 4F 0D  [A4]"
std::string TraceText(const rt::TraceLine& line);

// One JSON object without its newline, its members always present and in this order: "t_ms",
// "keypad", "kind", "key", "slot", "row", "mnemonic", "port", "hex", "assume", "text". A member
// the line does not have is null ("assume" is then []); "hex" is upper-case pairs without spaces.
std::string TraceJson(const rt::TraceLine& line);

// The bytes as upper-case hex digits, `separator` between bytes.
std::string HexBytes(const std::string& bytes, const char* separator);

// `text` (8-bit) as a JSON string, quotes included.
std::string JsonString(const std::string& text);

} // namespace qz
