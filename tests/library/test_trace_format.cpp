// Trace lines as text and as JSON: exact, and safe for a terminal and a JSON reader.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <string>

#include "library/TraceFormat.h"

namespace {

using qz::rt::TraceLine;

// Fills a TraceLine field by field so that each case below is one call; the string and vector
// arguments are taken by value and moved in.
TraceLine Line(qz::rt::TimeMs t, int keypad, TraceLine::Kind kind, int key, int slot, int row,
               const char* mnemonic, int port, std::string bytes, std::string text,
               std::vector<std::string> assume) {
    TraceLine line;
    line.tMs = t;
    line.keypad = keypad;
    line.kind = kind;
    line.key = key;
    line.slot = slot;
    line.row = row;
    line.mnemonic = mnemonic;
    line.port = port;
    line.bytes = std::move(bytes);
    line.text = std::move(text);
    line.assume = std::move(assume);
    return line;
}

// A line together with its exact text form and JSON form.
struct Case {
    TraceLine line;
    const char* text;
    const char* json;
};

TEST(TraceFormat, TextAndJsonOfEachKindOfLine) {
    using K = TraceLine::Kind;
    const Case cases[] = {
        {Line(1250, 7, K::Action, 1, 0, 2, "UART", 1, "PO\r", "sends 3 bytes", {"A1", "A4"}),
         "     1250 ms  keypad 07  action  key 1 slot 0 Press  #2 UART  sends 3 bytes  "
         "hex 50 4F 0D  [A1, A4]",
         R"({"t_ms": 1250, "keypad": 7, "kind": "action", "key": 1, "slot": 0, "row": 2, )"
         R"("mnemonic": "UART", "port": 1, "hex": "504F0D", "assume": ["A1", "A4"], )"
         R"("text": "sends 3 bytes"})"},
        {Line(0, 12, K::Event, 35, 35, 0, "", 0, "", "Start-up", {"A14"}),
         "        0 ms  keypad 12  event   key 35 slot 35  Start-up  [A14]",
         R"({"t_ms": 0, "keypad": 12, "kind": "event", "key": 35, "slot": 35, "row": null, )"
         R"("mnemonic": null, "port": null, "hex": null, "assume": ["A14"], )"
         R"("text": "Start-up"})"},
        {Line(40, 3, K::State, 0, -1, 0, "", 0, "", "relay 2 on", {}),
         "       40 ms  keypad 03  state   relay 2 on",
         R"({"t_ms": 40, "keypad": 3, "kind": "state", "key": null, "slot": null, "row": null, )"
         R"("mnemonic": null, "port": null, "hex": null, "assume": [], "text": "relay 2 on"})"},
        {Line(604800000, 0, K::Skip, 9, 7, 3, "", 0, "", "skipped", {"A7"}),
         "604800000 ms  keypad 00  skip    key 9 slot 7 Page  #3  skipped  [A7]",
         R"({"t_ms": 604800000, "keypad": 0, "kind": "skip", "key": 9, "slot": 7, "row": 3, )"
         R"("mnemonic": null, "port": null, "hex": null, "assume": ["A7"], "text": "skipped"})"},
        // Keypad text: Latin-1 in UTF-8; control characters, quotes and backslashes escaped.
        {Line(5, 1, K::Note, 2, -1, 0, "", 0, "", "caf\xe9 \"a\\b\"\r\n\x01\x85", {}),
         "        5 ms  keypad 01  note    key 2  caf\xc3\xa9 \"a\\\\b\"\\x0D\\x0A\\x01\\x85",
         "{\"t_ms\": 5, \"keypad\": 1, \"kind\": \"note\", \"key\": 2, \"slot\": null, \"row\": "
         "null, \"mnemonic\": null, \"port\": null, \"hex\": null, \"assume\": [], \"text\": "
         "\"caf\xc3\xa9 \\\"a\\\\b\\\"\\r\\n\\u0001\\u0085\"}"},
    };
    // Both forms must match byte for byte.
    for (const Case& c : cases) {
        EXPECT_EQ(qz::TraceText(c.line), c.text);
        EXPECT_EQ(qz::TraceJson(c.line), c.json);
    }
}

// Every byte value 0..255 goes into both bytes and text; Qt must parse the JSON, find exactly the
// eleven named members and get every byte back.
TEST(TraceFormat, JsonHoldsExactlyTheNamedMembersAndKeepsEveryByte) {
    std::string all;
    for (int c = 0; c < 256; ++c) {
        all += static_cast<char>(c);
    }
    TraceLine line;
    line.tMs = 77;
    line.keypad = 99;
    line.kind = TraceLine::Kind::Action;
    line.key = 36;
    line.slot = 36;
    line.row = 40;
    line.mnemonic = "INFR";
    line.port = 3;
    line.bytes = all;
    line.text = all;
    line.assume = {"A6", "A19"};
    const std::string json = qz::TraceJson(line);
    // Bytes 0x0A in the text must come out escaped, so one trace line stays on one line of output.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    const QJsonObject o = doc.object();
    QStringList names = o.keys();
    names.sort();
    EXPECT_EQ(names, QStringList({"assume", "hex", "key", "keypad", "kind", "mnemonic", "port",
                                  "row", "slot", "t_ms", "text"}));
    EXPECT_EQ(o.value("t_ms").toInteger(), 77);
    EXPECT_EQ(o.value("keypad").toInt(), 99);
    EXPECT_EQ(o.value("kind").toString(), "action");
    EXPECT_EQ(o.value("row").toInt(), 40);
    EXPECT_EQ(o.value("mnemonic").toString(), "INFR");
    // The hex member, decoded, gives back all 256 bytes in order.
    EXPECT_EQ(QByteArray::fromHex(o.value("hex").toString().toLatin1()).toStdString(), all);
    // Converting text to Latin-1 gives back the original bytes, so each byte was written as the
    // character of the same number.
    EXPECT_EQ(o.value("text").toString().toLatin1().toStdString(), all);
    EXPECT_EQ(o.value("assume").toArray(), QJsonArray({"A6", "A19"}));
    // Nothing a terminal acts on reaches it raw from the text form either.
    for (unsigned char c : qz::TraceText(line)) {
        // This checks the encoded output bytes, so bytes below 0x20 and 0x7F must all have been
        // escaped in the text form.
        EXPECT_FALSE(c < 0x20 || c == 0x7F) << static_cast<int>(c);
    }
}

} // namespace
