// What each action type does, and when: one table per type, each row a small project whose key 1
// runs the actions, a scenario and the trace after key down.
#include <gtest/gtest.h>

#include <algorithm>

#include "RuntimeTestSupport.h"

namespace {

using namespace rtest;
using qz::rt::Step;

qz::Configuration OnKey1(std::vector<std::string> press, std::vector<std::string> release = {}) {
    qz::Configuration c = Keypad();
    Add(c, 1, qz::kFamilyKey, 0, 0, press);
    if (!release.empty()) {
        Add(c, 1, qz::kFamilyKey, 1, 0, release);
    }
    return c;
}

std::vector<Step> Tap(qz::rt::TimeMs releaseAt = 50) {
    // Power on and press at 0 and release at releaseAt, so each trace starts with the press event
    // at 0 and the key goes up at the time given.
    return {Do(0, Step::Do::PowerOn), Do(0, Step::Do::Press, 1),
            Do(releaseAt, Step::Do::Release, 1)};
}

std::string Ir(const std::string& code, int port = 2, int carrier = 1, int active = 0,
               int times = 1, int delay = 1) {
    qz::IrAction a;
    a.libName = "TV";
    a.function = "Power";
    a.port = port - 1;
    a.carrier = carrier;
    a.repeat.active = active;
    a.repeat.count = times;
    a.repeat.delay = delay;
    a.code = code;
    return a.ToActionText();
}

std::string Io(int port, int io, int output) {
    qz::IoAction a;
    a.port = port - 1;
    a.io = io;
    a.output = output;
    return a.ToActionText();
}

std::string Relay(int port, int action) {
    qz::RelayAction a;
    a.port = port - 1;
    a.action = action;
    return a.ToActionText();
}

std::string Delay(int h, int m, int s, int half) {
    qz::DelayAction a;
    a.hour = h;
    a.minute = m;
    a.second = s;
    a.halfSecond = half;
    return a.ToActionText();
}

std::string Compare(const std::string& data, int mode = 1, int port = 1, int endChar = 0) {
    qz::CompareAction a;
    a.port = port - 1;
    a.compareMode = mode;
    a.endChar = endChar;
    a.data = data;
    return a.ToActionText();
}

std::string Led(int button, int light) {
    qz::LedAction a;
    a.button = button - 1;
    a.lightAction = light;
    return a.ToActionText();
}

void RunTable(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        std::vector<std::string> lines = AfterPowerOn(RunRow(row));
        ASSERT_FALSE(lines.empty()) << row.name;
        // Each row's first line after power on must be key 1's press event, slot 0; only the lines
        // after it are compared with the table.
        EXPECT_EQ(lines.front(), "0 event 1/0/0 Press") << row.name;
        lines.erase(lines.begin());
        EXPECT_EQ(lines, row.expected) << row.name;
    }
}

TEST(Actions, Rs232SendsItsRecordsDataOnItsLine) {
    // 3 bytes at 9600 8N1 take 30 bits: 3.125 ms, rounded up.
    RunTable({
        {"three times, 2 units of 100 ms between",
         {OnKey1({Uart("AB", 1, 1, 1, 3, 2), Uart("Z", 2, 0)})},
         Tap(),
         {"0 action 1/0/1 UART p1 [41420d] sends 3 bytes on port 1 at 9600 8N1, send 1 of 3 {A4}",
          "204 action 1/0/1 UART p1 [41420d] sends 3 bytes on port 1 at 9600 8N1, send 2 of 3 {A4}",
          "408 action 1/0/1 UART p1 [41420d] sends 3 bytes on port 1 at 9600 8N1, send 3 of 3 {A4}",
          "412 action 1/0/2 UART p2 [5a] sends 1 byte on port 2 at 9600 8N1"}},
        {"the unit as 10 ms",
         {OnKey1({Uart("AB", 1, 1, 1, 2, 2)})},
         Tap(),
         {"0 action 1/0/1 UART p1 [41420d] sends 3 bytes on port 1 at 9600 8N1, send 1 of 2 {A4}",
          "24 action 1/0/1 UART p1 [41420d] sends 3 bytes on port 1 at 9600 8N1, send 2 of 2 {A4}"},
         {{"A4", "10"}}},
        {"hex data, 2400 baud: 3 bytes, 30 bits, 12.5 ms",
         {OnKey1({Uart("01 0A ff 7", 3, 1, 0, 1, 1, "2400", 1), Uart("Z", 3, 0)})},
         Tap(),
         {"0 action 1/0/1 UART p3 [010aff] sends 3 bytes on port 3 at 2400 8N1",
          "13 action 1/0/2 UART p3 [5a] sends 1 byte on port 3 at 9600 8N1"}},
        {"data cut to what the record holds: 40 characters and CR keep 31",
         {OnKey1({Uart(std::string(40, 'x'), 1, 1)})},
         Tap(),
         {"0 action 1/0/1 UART p1 [" + Hex(std::string(31, 'x')) +
          "0d] sends 32 bytes on port 1 at 9600 8N1"}},
    });
}

TEST(Actions, ContinuousSendsLastUntilKeyUpOrTheNextEvent) {
    // Send mode 2 is not offered by the page; a project may still hold it.
    std::string continuous = Uart("C", 1, 0, 1, 1, 1);
    // Swaps the first of three numbers before the data from 1 to 2. If the action text format
    // changes and the pattern is gone, find returns npos and replace throws std::out_of_range,
    // which fails the test.
    continuous.replace(continuous.find(": 1 : 1 : 1 :C"), 14, ": 2 : 1 : 1 :C");
    RunTable({
        {"until key up",
         {OnKey1({continuous, Uart("E", 1, 0)})},
         Tap(250),
         {"0 action 1/0/1 UART p1 [43] sends 1 byte on port 1 at 9600 8N1, continuous send 1 "
          "{A4,A5}",
          "102 action 1/0/1 UART p1 [43] sends 1 byte on port 1 at 9600 8N1, continuous send 2 "
          "{A4,A5}",
          "204 action 1/0/1 UART p1 [43] sends 1 byte on port 1 at 9600 8N1, continuous send 3 "
          "{A4,A5}",
          "250 action 1/0/2 UART p1 [45] sends 1 byte on port 1 at 9600 8N1"}},
        {"until the next event",
         {OnKey1({continuous, Uart("E", 1, 0)}, {Uart("R", 1, 0)})},
         Tap(150),
         {"0 action 1/0/1 UART p1 [43] sends 1 byte on port 1 at 9600 8N1, continuous send 1 "
          "{A4,A5}",
          "102 action 1/0/1 UART p1 [43] sends 1 byte on port 1 at 9600 8N1, continuous send 2 "
          "{A4,A5}",
          "150 note 1/-1/0 Release waits: another list runs {A1}",
          "150 action 1/0/2 UART p1 [45] sends 1 byte on port 1 at 9600 8N1",
          "152 event 1/1/0 Release {A1}",
          "152 action 1/1/1 UART p1 [52] sends 1 byte on port 1 at 9600 8N1"},
         {{"A5", "next-event"}}},
    });
}

TEST(Actions, IrSendsItsCodeBytes) {
    const std::string code = "0102a0";
    // The expected bytes are the three code bytes followed by 96 F bytes, as the trace shows every
    // sent code.
    const std::string bytes = Hex("\x01\x02\xa0") + Hex(std::string(96, 'F'));
    const std::string never = Hex(std::string(49, '\xff')) + Hex(std::string(50, 'F'));
    RunTable({
        {"once, 70 ms on air",
         {OnKey1({Ir(code), Ir(code, 3, 0, 1, 2, 1)})},
         Tap(),
         {"0 action 1/0/1 INFR p2 [" + bytes + "] sends the IR code on port 2, carrier on {A6}",
          "70 action 1/0/2 INFR p3 [" + bytes +
              "] sends the IR code on port 3, carrier off, send 1 of 2 {A4,A6}",
          "240 action 1/0/2 INFR p3 [" + bytes +
              "] sends the IR code on port 3, carrier off, send 2 of 2 {A4,A6}"}},
        {"a code never learned is sent as stored",
         {OnKey1({Ir(std::string(99, 'F'))})},
         Tap(),
         {"0 action 1/0/1 INFR p2 [" + never +
          "] sends the IR code (never learned) on port 2, carrier on {A6,A19}"}},
    });
}

TEST(Actions, OutputsChangeTheKeypadsState) {
    RunTable({
        {"I/O line 2 as output 1, then as input",
         {OnKey1({Io(2, 1, 1), Io(2, 1, 1), Io(2, 0, 0)})},
         Tap(),
         {"0 action 1/0/1 GPIO p2 I/O line 2 as output 1",
          "0 state 1/0/1 GPIO p2 I/O line 2 as output 1",
          "0 action 1/0/2 GPIO p2 I/O line 2 as output 1",
          "0 action 1/0/3 GPIO p2 I/O line 2 as input",
          "0 state 1/0/3 GPIO p2 I/O line 2 as input"}},
        {"relay 3 on, on again, off",
         {OnKey1({Relay(3, 0), Relay(3, 0), Relay(3, 1)})},
         Tap(),
         {"0 action 1/0/1 RELY p3 relay 3 on {A18}", "0 state 1/0/1 RELY p3 relay 3 on {A18}",
          "0 action 1/0/2 RELY p3 relay 3 on {A18}", "0 action 1/0/3 RELY p3 relay 3 off {A18}",
          "0 state 1/0/3 RELY p3 relay 3 off {A18}"}},
        {"a delay of 1.5 s, then a relay",
         {OnKey1({Delay(0, 0, 1, 1), Relay(1, 0)})},
         Tap(),
         {"0 action 1/0/1 DELY waits 0:00:01.5", "1500 action 1/0/2 RELY p1 relay 1 on {A18}",
          "1500 state 1/0/2 RELY p1 relay 1 on {A18}"}},
    });
}

TEST(Actions, LedsFollowTheirLightAction) {
    qz::Configuration c =
        OnKey1({Led(2, 0), Led(3, 0), Led(4, 0), Led(3, 3), Led(5, 2), Led(5, 1), Led(6, 0)});
    // LED 6, index 5, gets level 0, so turning it on leaves it dark and gives a note instead of a
    // state line; every other key gets level 5.
    for (int k = 0; k < 8; ++k) {
        c.keys[k].ledBrightness = k == 5 ? 0 : 5;
    }
    // LED 3 with light action 3 turns off the rest of group 1, which is LED 2. Light action 2 on
    // LED 5 then turns off LEDs 3 and 4; LED 2 is already off and gets no line.
    c.keys[1].keyGroup = c.keys[2].keyGroup = 1; // buttons 2 and 3
    RunTable({
        {"on, group off, all off, off, level 0",
         {c},
         Tap(),
         {"0 action 1/0/1 LEDP LED 2 on", "0 state 2/0/1 LEDP LED 2 on {A16}",
          "0 action 1/0/2 LEDP LED 3 on", "0 state 3/0/2 LEDP LED 3 on {A16}",
          "0 action 1/0/3 LEDP LED 4 on", "0 state 4/0/3 LEDP LED 4 on {A16}",
          "0 action 1/0/4 LEDP LED 3 on, the rest of its group off {A16}",
          "0 state 2/0/4 LEDP LED 2 off {A16}",
          "0 action 1/0/5 LEDP LED 5 on, all others off {A16}",
          "0 state 3/0/5 LEDP LED 3 off {A16}", "0 state 4/0/5 LEDP LED 4 off {A16}",
          "0 state 5/0/5 LEDP LED 5 on {A16}", "0 action 1/0/6 LEDP LED 5 off",
          "0 state 5/0/6 LEDP LED 5 off {A16}", "0 action 1/0/7 LEDP LED 6 on",
          "0 note 1/0/7 LEDP LED 6 has level 0: it stays dark {A16}"}},
    });
}

TEST(Actions, CompareSeesWhatThePortReceived) {
    // The trace puts the reply at 46, which is 40 ms after the 5-byte request ends at 6.
    const qz::rt::Peer projector{-1, 1, "PWR?\r", "OK\r", 40};
    RunTable({
        {"a device answers; Include finds its reply",
         {OnKey1({Uart("PWR?"), Compare("OK"), Uart("GO")})},
         Tap(),
         {"0 action 1/0/1 UART p1 [5057523f0d] sends 5 bytes on port 1 at 9600 8N1",
          "6 action 1/0/2 UCMP p1 [4f4b] compares what port 1 received (Include, 2 bytes) {A7}",
          "46 state p1 [4f4b0d] port 1 received 3 bytes",
          "46 state 1/0/2 UCMP p1 port 1: the compare matches {A7}",
          "46 action 1/0/3 UART p1 [474f0d] sends 3 bytes on port 1 at 9600 8N1"},
         {},
         10000,
         {projector}},
        {"Equal needs the whole reply",
         {OnKey1({Uart("PWR?"), Compare("OK", 0), Uart("GO")})},
         Tap(),
         {"0 action 1/0/1 UART p1 [5057523f0d] sends 5 bytes on port 1 at 9600 8N1",
          "6 action 1/0/2 UCMP p1 [4f4b] compares what port 1 received (Equal, 2 bytes) {A7}",
          "46 state p1 [4f4b0d] port 1 received 3 bytes",
          "1006 skip 1/0/3 UART row 3 does not run: no match on port 1 within 1000 ms {A7}"},
         {},
         10000,
         {projector}},
        {"no reply: a mismatch skips only itself",
         {OnKey1({Compare("OK"), Uart("GO")})},
         Tap(),
         {"0 action 1/0/1 UCMP p1 [4f4b] compares what port 1 received (Include, 2 bytes) {A7}",
          "500 skip 1/0/1 UCMP p1 row 1 is skipped: no match on port 1 within 500 ms {A7}",
          "500 action 1/0/2 UART p1 [474f0d] sends 3 bytes on port 1 at 9600 8N1"},
         {{"A7", "skip-self,500"}}},
    });
}

} // namespace

namespace {

// What the upload leaves out never runs, and the trace says so: a text that does not parse, and
// the actions past what one event frame holds (19 bytes of head, 52 per RS232 record: 38 fit).
TEST(Actions, RowsTheFrameDoesNotCarryAreNoted) {
    qz::Configuration c = rtest::Keypad();
    auto& press = c.keys[0].slots[qz::kSlotPress];
    // Row 2 does not parse, so it never reaches the keypad. Row 3 follows row 1's 2 ms send, which
    // is why the test looks for it at 2.
    press = {rtest::Uart("A", 1, 0), "UART : broken", rtest::Uart("B", 1, 0)};
    auto& release = c.keys[0].slots[qz::kSlotRelease];
    // The release slot has 45 rows, but only 38 RS232 records fit in the frame, so rows 39 to 45
    // are noted once when the key goes up at 10.
    release.assign(45, rtest::Uart("C", 1, 0));
    qz::rt::Scenario sc;
    sc.steps = {rtest::Do(0, qz::rt::Step::Do::PowerOn), rtest::Do(0, qz::rt::Step::Do::Press, 1),
                rtest::Do(10, qz::rt::Step::Do::Release, 1)};
    const std::vector<std::string> lines = rtest::Show(qz::rt::Run({c}, sc));
    // Counts the trace lines that begin with the prefix; rfind from position 0 is a starts-with
    // test.
    auto count = [&](const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("0 note 1/0/0 row 2 never reached the keypad: not in the event's frame"), 1);
    EXPECT_EQ(count("2 action 1/0/3 UART"), 1);
    EXPECT_EQ(count("10 note 1/1/0 rows 39, 40, 41, 42, 43, 44, 45 never reached the keypad"), 1);
    // Every line that belongs to the release event and names UART is counted, and there must be
    // exactly 38: one for each row the frame carries.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find(" 1/1/") != std::string::npos &&
                                       l.find(" UART ") != std::string::npos;
                            }),
              38);
}

} // namespace
