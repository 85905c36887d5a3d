/*
 * Renders one rt::TraceLine in two forms: a column-aligned terminal line (TraceText) and a single
 * JSON object (TraceJson). Keypad text is taken as one byte per character. It is escaped byte by
 * byte first, then converted to UTF-8 through latin1::ForTerminal, so every escape is plain ASCII
 * before conversion. HexBytes and JsonString are shared by both forms.
 */
#include "library/TraceFormat.h"

#include <cinttypes>
#include <cstdio>

#include "io/Latin1.h"
#include "model/Configuration.h"

namespace qz {

namespace {

// A character a terminal or a JSON reader may take as a command: C0, DEL and C1.
bool IsControl(unsigned char c) {
    // Covers 0x00–0x1F and 0x7F–0x9F; printable Latin-1 from 0xA0 up passes through.
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

std::string Utf8(const std::string& latin1Text) {
    const QByteArray utf8 = latin1::ForTerminal(latin1Text);
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// Keypad text for a terminal line: a control character as \xNN, a backslash doubled so that
// the escape cannot be forged.
std::string Readable(const std::string& text) {
    // A literal backslash followed by "x0D" in keypad text comes out as "\\x0D", so it cannot be
    // confused with an escaped carriage return, which shows as "\x0D".
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (IsControl(c)) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return Utf8(out);
}

std::string Number(long long n) {
    return std::to_string(n);
}

void Member(std::string& out, const char* name, const std::string& json) {
    // Relies on `out` starting as "{": the first member gets no comma before it.
    if (out.size() > 1) {
        out += ", ";
    }
    out += '"';
    out += name;
    out += "\": ";
    out += json;
}

} // namespace

std::string HexBytes(const std::string& bytes, const char* separator) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (i) {
            out += separator;
        }
        // Upper-case digits, high nibble first: bytes 0x0D and 0xA5 give "0D A5" with a space
        // separator, or "0DA5" with an empty one.
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
    }
    return out;
}

std::string JsonString(const std::string& text) {
    std::string escaped = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            escaped += "\\\"";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            if (IsControl(c)) {
                char hex[7];
                std::snprintf(hex, sizeof hex, "\\u%04X", c);
                escaped += hex;
            } else {
                escaped += static_cast<char>(c);
            }
        }
    }
    escaped += '"';
    // What is left above U+007F are printable Latin-1 characters: UTF-8, as JSON text is.
    return Utf8(escaped);
}

std::string TraceText(const rt::TraceLine& line) {
    char head[64];
    // Fixed widths keep columns aligned: time right-aligned in 9 characters, keypad as two digits,
    // kind padded to 6.
    std::snprintf(head, sizeof head, "%9" PRId64 " ms  keypad %02d  %-6s", line.tMs, line.keypad,
                  rt::KindName(line.kind));
    std::string out = head;
    // Empty pieces are skipped entirely, so missing fields leave no doubled separators.
    auto part = [&out](const std::string& text) {
        if (!text.empty()) {
            out += "  ";
            out += text;
        }
    };
    std::string where;
    if (line.key > 0) {
        where = "key " + Number(line.key);
        // A slot is shown only with a key.
        if (line.slot >= 0) {
            where += " slot " + Number(line.slot);
            // An event line's own text names its event.
            if (line.kind != rt::TraceLine::Kind::Event) {
                where += std::string(" ") + EventNameOfSlot(line.slot);
            }
        }
    }
    part(where);
    std::string action;
    if (line.row > 0) {
        action = '#' + Number(line.row);
    }
    if (!line.mnemonic.empty()) {
        action += (action.empty() ? "" : " ") + Readable(line.mnemonic);
    }
    part(action);
    // The port is in the line's words ("on port 2", "relay 2 on"); the JSON form has it apart.
    part(Readable(line.text));
    part(line.bytes.empty() ? std::string() : "hex " + HexBytes(line.bytes, " "));
    if (!line.assume.empty()) {
        std::string ids;
        for (const std::string& id : line.assume) {
            ids += (ids.empty() ? "" : ", ") + Readable(id);
        }
        part('[' + ids + ']');
    }
    return out;
}

std::string TraceJson(const rt::TraceLine& line) {
    static const std::string kNull = "null";
    std::string out = "{";
    Member(out, "t_ms", Number(line.tMs));
    Member(out, "keypad", Number(line.keypad));
    Member(out, "kind", JsonString(rt::KindName(line.kind)));
    // Absent numbers and strings become JSON null, while "assume" is always an array (possibly
    // empty) and "text" is always a string.
    Member(out, "key", line.key > 0 ? Number(line.key) : kNull);
    Member(out, "slot", line.slot >= 0 ? Number(line.slot) : kNull);
    Member(out, "row", line.row > 0 ? Number(line.row) : kNull);
    Member(out, "mnemonic", line.mnemonic.empty() ? kNull : JsonString(line.mnemonic));
    Member(out, "port", line.port > 0 ? Number(line.port) : kNull);
    // In JSON the hex has no separators, unlike the spaced terminal form.
    Member(out, "hex", line.bytes.empty() ? kNull : '"' + HexBytes(line.bytes, "") + '"');
    std::string assume = "[";
    for (const std::string& id : line.assume) {
        assume += (assume.size() > 1 ? ", " : "") + JsonString(id);
    }
    assume += ']';
    Member(out, "assume", assume);
    Member(out, "text", JsonString(line.text));
    out += '}';
    return out;
}

} // namespace qz
