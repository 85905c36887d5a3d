// The scenario file of a simulator run: what it reads, and what it refuses with the place named.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "library/Scenario.h"

namespace {

using qz::rt::Scenario;
using qz::rt::Step;

// Reads one step of each "do" kind, including both forms of "receive", and two peers, for a site
// whose keypads have IDs 7 and 8; the power_on step names no keypad and is still accepted on this
// site of two keypads.
TEST(Scenario, ReadsEveryKindOfStepAndPeer) {
    // The at_ms values run 5, 100, 100, 50, 9000, 0, so the checks below show that the reader does
    // not sort the steps; an at_ms equal to until_ms (9000) is accepted.
    const QByteArray json = R"({"until_ms": 9000,
      "steps": [{"at_ms": 5, "do": "power_on"},
                {"at_ms": 100, "do": "press", "key": 36, "keypad": 8},
                {"at_ms": 100, "do": "release", "key": 1, "keypad": 7},
                {"at_ms": 50, "do": "io", "line": 3, "level": 0, "keypad": 7},
                {"at_ms": 9000, "do": "receive", "port": 2, "hex": "4f 4B0d", "keypad": 8},
                {"at_ms": 0, "do": "receive", "port": 3, "text": "caf\u00e9\r", "keypad": 7}],
      "peers": [{"keypad": 8, "port": 1, "on_hex": "50", "reply_hex": "00FF", "after_ms": 30},
                {"keypad": 7, "port": 3, "on_hex": "41", "reply_hex": "42"}]})";
    Scenario s;
    QString error;
    // ReadScenario takes the JSON bytes, the site's keypad IDs, the Scenario to fill and a pointer
    // for the error text; it returns false on refusal.
    ASSERT_TRUE(qz::ReadScenario(json, {7, 8}, s, &error)) << error.toStdString();
    EXPECT_EQ(s.untilMs, 9000);
    ASSERT_EQ(s.steps.size(), 6u);
    // File order is kept: steps of equal time run in it.
    EXPECT_EQ(s.steps[0].what, Step::Do::PowerOn);
    EXPECT_EQ(s.steps[0].atMs, 5);
    EXPECT_EQ(s.steps[0].keypad, -1); // every keypad
    EXPECT_EQ(s.steps[1].what, Step::Do::Press);
    EXPECT_EQ(s.steps[1].key, 36);
    EXPECT_EQ(s.steps[1].keypad, 8);
    EXPECT_EQ(s.steps[2].what, Step::Do::Release);
    EXPECT_EQ(s.steps[2].key, 1);
    EXPECT_EQ(s.steps[2].keypad, 7);
    EXPECT_EQ(s.steps[3].what, Step::Do::Io);
    EXPECT_EQ(s.steps[3].line, 3);
    EXPECT_EQ(s.steps[3].level, 0);
    EXPECT_EQ(s.steps[4].what, Step::Do::Receive);
    EXPECT_EQ(s.steps[4].atMs, 9000);
    EXPECT_EQ(s.steps[4].port, 2);
    // The hex "4f 4B0d" shows that spaces between byte pairs may be left out and that digits of
    // either case are read, giving these three bytes.
    EXPECT_EQ(s.steps[4].bytes, std::string("\x4f\x4b\x0d"));
    // The JSON text holds é as one character, which becomes the single byte 0xE9 and not its two
    // UTF-8 bytes; text beyond Latin-1 is refused, as a later test shows.
    EXPECT_EQ(s.steps[5].bytes, std::string("caf\xe9\r")); // one byte a character
    ASSERT_EQ(s.peers.size(), 2u);
    EXPECT_EQ(s.peers[0].keypad, 8);
    EXPECT_EQ(s.peers[0].port, 1);
    // The on_hex "50" reads as the one byte written here as "P".
    EXPECT_EQ(s.peers[0].on, "P");
    // The reply "00FF" starts with a zero byte, so the expected string is built with an explicit
    // length of 2; built from a bare char pointer, it would end at that NUL.
    EXPECT_EQ(s.peers[0].reply, std::string("\x00\xff", 2));
    EXPECT_EQ(s.peers[0].afterMs, 30);
    // The second peer gives no after_ms, which reads as 0.
    EXPECT_EQ(s.peers[1].afterMs, 0);
}

// With a site of one keypad (ID 0), steps and peers may leave out "keypad" and read as -1; a
// missing until_ms leaves the value that a fresh Scenario has.
TEST(Scenario, OneKeypadNeedsNoKeypadMember) {
    Scenario s;
    QString error;
    ASSERT_TRUE(qz::ReadScenario(
        R"({"steps": [{"at_ms": 0, "do": "press", "key": 2}],
            "peers": [{"port": 1, "on_hex": "01", "reply_hex": "02"}]})",
        {0}, s, &error))
        << error.toStdString();
    EXPECT_EQ(s.untilMs, Scenario{}.untilMs);
    EXPECT_EQ(s.steps.at(0).keypad, -1);
    EXPECT_EQ(s.peers.at(0).keypad, -1);
    // An empty object is a valid scenario, and reading it into the same s leaves no steps, so a
    // successful read replaces the earlier steps instead of adding to them.
    ASSERT_TRUE(qz::ReadScenario("{}", {0}, s, &error));
    EXPECT_TRUE(s.steps.empty());
}

// One refused input, with the exact error text expected for it.
struct Bad {
    const char* json;
    const char* message;
};

// Each message names the place as a JSON path such as steps[1].key, or as a byte offset for a
// syntax error; only the first bad value is reported, so the case with keys 0 and 37 names
// steps[1] and never steps[2].
TEST(Scenario, RefusesWithThePlaceNamed) {
    // A site of two keypads, IDs 7 and 8.
    const Bad cases[] = {
        {"[]", "not a JSON object"},
        {"{\"until_ms\": 5,}", "byte 16: object is missing after a comma"},
        {R"({"until": 5})", "unknown member \"until\""},
        {R"({"until_ms": -1})", "until_ms: -1 is not a time (0..604800000 ms)"},
        {R"({"until_ms": 1.5})", "until_ms: not a whole number"},
        {R"({"until_ms": "5"})", "until_ms: not a whole number"},
        {R"({"steps": {}})", "steps: not an array"},
        {R"({"steps": [1]})", "steps[0]: not an object"},
        {R"({"steps": [{"at_ms": 0}]})", "steps[0]: missing \"do\""},
        {R"({"steps": [{"at_ms": 0, "do": "jump"}]})",
         "steps[0].do: \"jump\" is not one of power_on, press, release, io, receive"},
        {R"({"steps": [{"do": "power_on"}]})", "steps[0]: missing \"at_ms\""},
        {R"({"steps": [{"at_ms": 0, "do": "power_on", "colour": 1}]})",
         "steps[0]: unknown member \"colour\""},
        {R"({"steps": [{"at_ms": 0, "do": "power_on", "key": 1}]})",
         "steps[0]: \"key\" is not a member of \"power_on\" steps"},
        {R"({"until_ms": 100, "steps": [{"at_ms": 101, "do": "power_on"}]})",
         "steps[0].at_ms: 101 is after until_ms (100)"},
        {R"({"steps": [{"at_ms": 0, "do": "power_on"},
                       {"at_ms": 0, "do": "press", "keypad": 7, "key": 0},
                       {"at_ms": 0, "do": "press", "keypad": 7, "key": 37}]})",
         "steps[1].key: 0 is not a key (1..36)"},
        {R"({"steps": [{"at_ms": 0, "do": "release", "keypad": 7, "key": 37}]})",
         "steps[0].key: 37 is not a key (1..36)"},
        {R"({"steps": [{"at_ms": 0, "do": "press", "keypad": 7}]})", "steps[0]: missing \"key\""},
        {R"({"steps": [{"at_ms": 0, "do": "press", "key": 1}]})",
         "steps[0]: no \"keypad\": the site has 2 keypads (IDs 7, 8)"},
        {R"({"steps": [{"at_ms": 0, "do": "press", "key": 1, "keypad": 9}]})",
         "steps[0].keypad: 9 is not the ID of a keypad of the site (7, 8)"},
        {R"({"steps": [{"at_ms": 0, "do": "io", "keypad": 7, "line": 4, "level": 0}]})",
         "steps[0].line: 4 is not an I/O line (1..3)"},
        {R"({"steps": [{"at_ms": 0, "do": "io", "keypad": 7, "line": 1, "level": 2}]})",
         "steps[0].level: 2 is not a level (0 or 1)"},
        {R"({"steps": [{"at_ms": 0, "do": "io", "keypad": 7, "line": 1}]})",
         "steps[0]: missing \"level\""},
        {R"({"steps": [{"at_ms": 0, "do": "io", "keypad": 7, "line": 1, "level": 1,
                        "port": 1}]})",
         "steps[0]: \"port\" is not a member of \"io\" steps"},
        {R"({"steps": [{"at_ms": 0, "do": "receive", "keypad": 7, "port": 0, "hex": "00"}]})",
         "steps[0].port: 0 is not a port (1..3)"},
        {R"({"steps": [{"at_ms": 0, "do": "receive", "keypad": 7, "port": 1}]})",
         "steps[0]: missing \"hex\" or \"text\""},
        {R"({"steps": [{"at_ms": 0, "do": "receive", "keypad": 7, "port": 1, "hex": "00",
                        "text": "a"}]})",
         "steps[0]: both \"hex\" and \"text\": one of them"},
        {R"({"steps": [{"at_ms": 0, "do": "receive", "keypad": 7, "port": 1, "hex": "4G"}]})",
         "steps[0].hex: \"4G\" is not hex bytes (two digits each)"},
        {R"({"steps": [{"at_ms": 0, "do": "receive", "keypad": 7, "port": 1, "hex": "0D 0"}]})",
         "steps[0].hex: \"0\" is not hex bytes (two digits each)"},
        {R"({"steps": [{"at_ms": 0, "do": "receive", "keypad": 7, "port": 1, "hex": " "}]})",
         "steps[0].hex: no bytes"},
        {R"({"steps": [{"at_ms": 0, "do": "receive", "keypad": 7, "port": 1, "hex": 13}]})",
         "steps[0].hex: not a string"},
        {R"({"steps": [{"at_ms": 0, "do": "receive", "keypad": 7, "port": 1, "text": ""}]})",
         "steps[0].text: no bytes"},
        {R"({"peers": [{"keypad": 7, "port": 1, "on_hex": "01"}]})",
         "peers[0]: missing \"reply_hex\""},
        {R"({"peers": [{"keypad": 7, "port": 1, "on_hex": "01", "reply_hex": "02", "x": 0}]})",
         "peers[0]: unknown member \"x\""},
        {R"({"peers": [{"port": 1, "on_hex": "01", "reply_hex": "02"}]})",
         "peers[0]: no \"keypad\": the site has 2 keypads (IDs 7, 8)"},
        {R"({"peers": [{"keypad": 7, "port": 4, "on_hex": "01", "reply_hex": "02"}]})",
         "peers[0].port: 4 is not a port (1..3)"},
        {R"({"peers": [{"keypad": 7, "port": 1, "on_hex": "", "reply_hex": "02"}]})",
         "peers[0].on_hex: no bytes"},
        {R"({"peers": [{"keypad": 7, "port": 1, "on_hex": "01", "reply_hex": "0x02"}]})",
         "peers[0].reply_hex: \"0x02\" is not hex bytes (two digits each)"},
        {R"({"peers": [{"keypad": 7, "port": 1, "on_hex": "01", "reply_hex": "02",
                        "after_ms": -5}]})",
         "peers[0].after_ms: -5 is not a time (0..604800000 ms)"},
    };
    for (const Bad& c : cases) {
        Scenario s;
        // untilMs is preset to 1234 so that a refusal can be seen to leave s untouched, even when
        // a valid until_ms (100 in one case) was read before a later step was refused.
        s.untilMs = 1234;
        QString error;
        EXPECT_FALSE(qz::ReadScenario(c.json, {7, 8}, s, &error)) << c.json;
        EXPECT_EQ(error.toStdString(), c.message) << c.json;
        EXPECT_EQ(s.untilMs, 1234) << "left as it was: " << c.json;
    }
}

// A character outside Latin-1 (U+20AC) in a receive text is refused instead of being replaced or
// dropped, and no step reaches s.
TEST(Scenario, TextAboveLatin1IsRefusedNotChanged) {
    Scenario s;
    QString error;
    EXPECT_FALSE(qz::ReadScenario(
        R"({"steps": [{"at_ms": 0, "do": "receive", "port": 1, "text": "OK \u20ac"}]})", {7}, s,
        &error));
    // Only the path at the start of the message is fixed here; the wording after it is not
    // checked.
    EXPECT_TRUE(error.startsWith("steps[0].text")) << error.toStdString();
    EXPECT_TRUE(s.steps.empty());
}

// LoadScenario reads a file and tells apart a file that cannot be opened (Unreadable) from content
// that is refused (Refused); each of its messages begins with the path.
TEST(Scenario, FileMessagesStartWithThePath) {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.json");
    Scenario s;
    QString error;
    // The fresh temporary dir holds no run.json yet, so opening fails.
    EXPECT_EQ(qz::LoadScenario(path, {7}, s, &error), qz::ScenarioLoad::Unreadable);
    EXPECT_TRUE(error.startsWith(path + ": cannot open")) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"steps": [{"at_ms": 0, "do": "press", "key": 40}]})");
    f.close();
    // Key 40 gives the same message ReadScenario would give, preceded by the path and ": ".
    EXPECT_EQ(qz::LoadScenario(path, {7}, s, &error), qz::ScenarioLoad::Refused);
    EXPECT_EQ(error, path + ": steps[0].key: 40 is not a key (1..36)");
}

} // namespace
