// The event sources beside the key: page and toggle keys, I/O lines, timers, start-up and the
// loop between keypads. Each row a small project, a scenario and the trace.
#include <gtest/gtest.h>

#include "RuntimeTestSupport.h"

namespace {

using namespace rtest;
using qz::rt::Step;

// Pages are numbered from 1 here but from 0 in PageAction. PageTo(2) sets activeNo to 1, and the
// trace reports "number 2".
std::string PageTo(int number) {
    qz::PageAction a;
    a.activeNo = number - 1;
    return a.ToActionText();
}

// Both the key and the step are 1-based here and 0-based in ToggleAction. ToggleTo(5, 2) stores
// button 4 and toggleStart 1, which the trace shows as "toggle key 5: next step 2".
std::string ToggleTo(int button, int start) {
    qz::ToggleAction a;
    a.button = button - 1;
    a.toggleStart = start - 1;
    return a.ToActionText();
}

// Unlike PageTo and ToggleTo, the ID and key number are passed on unchanged.
std::string LoopTo(int id, int key) {
    qz::LoopAction a;
    a.id = id;
    a.keyNo = key;
    return a.ToActionText();
}

// Key 4 a page key of class 1 with numbers 1 and 2; key 1 selects number 2.
qz::Configuration Pages() {
    // The fifth Add argument picks the page number within class 1: 0 gives number 1 (slot 3 in the
    // trace) and 1 gives number 2 (slot 4).
    qz::Configuration c = Keypad();
    Add(c, 4, qz::kFamilyPage, 0, 0, {Uart("A", 1, 0)});
    Add(c, 4, qz::kFamilyPage, 0, 1, {Uart("B", 1, 0)});
    Add(c, 1, qz::kFamilyKey, 0, 0, {PageTo(2)});
    return c;
}

// Key 5 a toggle key of two steps; key 1 sets its next step to 2.
qz::Configuration Toggles() {
    // The two rows are steps 1 and 2 of key 5, which the trace reports as slots 19 and 20.
    qz::Configuration c = Keypad();
    Add(c, 5, qz::kFamilyToggle, 1, 0, {Uart("1", 1, 0)});
    Add(c, 5, qz::kFamilyToggle, 1, 1, {Uart("2", 1, 0)});
    Add(c, 1, qz::kFamilyKey, 0, 0, {ToggleTo(5, 2)});
    return c;
}

// Keys 33 and 34 carry the line-falls and line-rises events. The model is a parameter so that one
// row can show that model 1 ignores I/O changes.
qz::Configuration Inputs(int model) {
    qz::Configuration c = Keypad(1, model);
    Add(c, 33, qz::kFamilyIoLow, 0, 0, {Uart("LO", 1, 0)});
    Add(c, 34, qz::kFamilyIoHigh, 0, 0, {Uart("HI", 1, 0)});
    return c;
}

// Pages() whose key 1 waits a second before it selects number 2.
qz::Configuration SlowPages() {
    // keys[0] is key 1. Putting the wait before its page action moves the page change from 10 to
    // 1010 ms, so a key 4 press at 20 has to wait for that list to finish.
    qz::Configuration c = Pages();
    qz::DelayAction wait;
    wait.second = 1;
    c.keys[0].slots[qz::kSlotPress].insert(c.keys[0].slots[qz::kSlotPress].begin(),
                                           wait.ToActionText());
    return c;
}

// Model 2: key 1 drives I/O line 1 low, which its IOL event watches.
qz::Configuration OwnOutput() {
    qz::Configuration c = Inputs(2);
    qz::IoAction low;
    low.io = 1;
    Add(c, 1, qz::kFamilyKey, 0, 0, {low.ToActionText()});
    return c;
}

// Key 35's fifth argument 1 gives timer 1, which the trace reports as one minute. Key 36 carries
// the start-up event.
qz::Configuration Timed() {
    qz::Configuration c = Keypad();
    Add(c, 35, qz::kFamilyTime, 0, 1, {Uart("T", 1, 0)});
    Add(c, 36, qz::kFamilyStart, 0, 0, {Uart("S", 1, 0)});
    return c;
}

// Key 1's Press slot holds the given loop rows, in the given order.
qz::Configuration Sender(int id, std::vector<std::string> loops) {
    qz::Configuration c = Keypad(id);
    Add(c, 1, qz::kFamilyKey, 0, 0, loops);
    return c;
}

// Key 20 carries the Virtual event, the target of the loops in Sender.
qz::Configuration Receiver(int id) {
    qz::Configuration c = Keypad(id);
    Add(c, 20, qz::kFamilyVirtual, 0, 0, {Uart("V", 1, 0)});
    return c;
}

// Level 0 makes the line fall and 1 makes it rise. Setting the same level twice gives no second
// event: the step at 150 produces no line.
qz::rt::Step Io(qz::rt::TimeMs at, int line, int level) {
    qz::rt::Step s = Do(at, Step::Do::Io);
    s.line = line;
    s.level = level;
    return s;
}

// Default A13 reads a page key's number when its list starts: the queued key 4 event runs number 2
// at 1010. With key-down it keeps number 1, read at 20. Default A17 ignores the keypad's own
// outputs, and A11 advance-run moves to the next step before running it. The timer rows pass
// 150000 as the run's end: timer 1 fires once at 60000 by default, and again at 120000 when
// periodic. Loops arrive 20 ms after they are sent, at 120.
TEST(StateEvents, EachSourceRunsItsSlot) {
    const std::vector<Row> rows{
        {"page key: the active number of its class picks the slot",
         {Pages()},
         {Do(0, Step::Do::PowerOn), Do(10, Step::Do::Press, 4), Do(20, Step::Do::Release, 4),
          Do(30, Step::Do::Press, 1), Do(40, Step::Do::Press, 4)},
         {"10 event 4/3/0 Page (class 1, number 1) {A10,A13}",
          "10 action 4/3/1 UART p1 [41] sends 1 byte on port 1 at 9600 8N1", "30 event 1/0/0 Press",
          "30 action 1/0/1 ENPG page class 1: number 2",
          "30 state 1/0/1 ENPG page class 1: number 2",
          "40 event 4/4/0 Page (class 1, number 2) {A10,A13}",
          "40 action 4/4/1 UART p1 [42] sends 1 byte on port 1 at 9600 8N1"}},
        {"toggle key: run the step, then advance; a Toggle action sets the next step",
         {Toggles()},
         {Do(0, Step::Do::PowerOn), Do(10, Step::Do::Press, 5), Do(11, Step::Do::Release, 5),
          Do(20, Step::Do::Press, 5), Do(21, Step::Do::Release, 5), Do(30, Step::Do::Press, 1),
          Do(40, Step::Do::Press, 5)},
         {"10 state 5/-1/0 toggle key 5: next step 2 {A11}",
          "10 event 5/19/0 Toggle (step 1 of 2) {A11,A13}",
          "10 action 5/19/1 UART p1 [31] sends 1 byte on port 1 at 9600 8N1",
          "20 state 5/-1/0 toggle key 5: next step 1 {A11}",
          "20 event 5/20/0 Toggle (step 2 of 2) {A11,A13}",
          "20 action 5/20/1 UART p1 [32] sends 1 byte on port 1 at 9600 8N1",
          "30 event 1/0/0 Press", "30 action 1/0/1 LTOG toggle key 5: next step 2 {A11}",
          "30 state 5/0/1 LTOG toggle key 5: next step 2 {A11}",
          "40 state 5/-1/0 toggle key 5: next step 1 {A11}",
          "40 event 5/20/0 Toggle (step 2 of 2) {A11,A13}",
          "40 action 5/20/1 UART p1 [32] sends 1 byte on port 1 at 9600 8N1"}},
        {"a page event queued behind a list reads its page when its list starts",
         {SlowPages()},
         {Do(0, Step::Do::PowerOn), Do(10, Step::Do::Press, 1), Do(20, Step::Do::Press, 4)},
         {"10 event 1/0/0 Press", "10 action 1/0/1 DELY waits 0:00:01",
          "20 note 4/-1/0 the event of key 4 waits: another list runs {A1}",
          "1010 action 1/0/2 ENPG page class 1: number 2",
          "1010 state 1/0/2 ENPG page class 1: number 2",
          "1010 event 4/4/0 Page (class 1, number 2) {A1,A10,A13}",
          "1010 action 4/4/1 UART p1 [42] sends 1 byte on port 1 at 9600 8N1"}},
        {"... or at key down",
         {SlowPages()},
         {Do(0, Step::Do::PowerOn), Do(10, Step::Do::Press, 1), Do(20, Step::Do::Press, 4)},
         {"10 event 1/0/0 Press", "10 action 1/0/1 DELY waits 0:00:01",
          "20 note 4/-1/0 Page (class 1, number 1) waits: another list runs {A1}",
          "1010 action 1/0/2 ENPG page class 1: number 2",
          "1010 state 1/0/2 ENPG page class 1: number 2",
          "1010 event 4/3/0 Page (class 1, number 1) {A1,A10,A13}",
          "1010 action 4/3/1 UART p1 [41] sends 1 byte on port 1 at 9600 8N1"},
         {{"A13", "key-down"}}},
        {"the keypad's own output does not trigger its I/O event",
         {OwnOutput()},
         {Do(0, Step::Do::PowerOn), Do(10, Step::Do::Press, 1)},
         {"10 event 1/0/0 Press", "10 action 1/0/1 GPIO p1 I/O line 1 as output 0",
          "10 state 1/0/1 GPIO p1 I/O line 1 as output 0"}},
        {"... unless own outputs trigger",
         {OwnOutput()},
         {Do(0, Step::Do::PowerOn), Do(10, Step::Do::Press, 1)},
         {"10 event 1/0/0 Press", "10 action 1/0/1 GPIO p1 I/O line 1 as output 0",
          "10 state 1/0/1 GPIO p1 I/O line 1 as output 0",
          "10 event 33/23/0 IOL (line 1 falls) {A17}",
          "10 action 33/23/1 UART p1 [4c4f] sends 2 bytes on port 1 at 9600 8N1"},
         {{"A17", "own"}}},
        {"toggle key, advance then run",
         {Toggles()},
         {Do(0, Step::Do::PowerOn), Do(10, Step::Do::Press, 5)},
         {"10 state 5/-1/0 toggle key 5: next step 2 {A11}",
          "10 event 5/20/0 Toggle (step 2 of 2) {A11,A13}",
          "10 action 5/20/1 UART p1 [32] sends 1 byte on port 1 at 9600 8N1"},
         {{"A11", "advance-run"}}},
        {"I/O line 1 falls and rises on model 2",
         {Inputs(2)},
         {Do(0, Step::Do::PowerOn), Io(100, 1, 0), Io(150, 1, 0), Io(200, 1, 1)},
         {"100 event 33/23/0 IOL (line 1 falls) {A17}",
          "100 action 33/23/1 UART p1 [4c4f] sends 2 bytes on port 1 at 9600 8N1",
          "200 event 34/27/0 IOH (line 1 rises) {A17}",
          "200 action 34/27/1 UART p1 [4849] sends 2 bytes on port 1 at 9600 8N1"}},
        {"I/O events need model 2",
         {Inputs(1)},
         {Do(0, Step::Do::PowerOn), Io(100, 1, 0)},
         {"100 note I/O line 1 falls: this model has no I/O events"}},
        {"start-up at power on, timer 1 one minute later, once",
         {Timed()},
         {Do(0, Step::Do::PowerOn)},
         {"0 event 36/35/0 Start-up {A14,A15}",
          "0 action 36/35/1 UART p1 [53] sends 1 byte on port 1 at 9600 8N1",
          "60000 event 35/31/0 Time (timer 1, 1 minute) {A12}",
          "60000 action 35/31/1 UART p1 [54] sends 1 byte on port 1 at 9600 8N1"},
         {},
         150000},
        {"periodic timers",
         {Timed()},
         {Do(0, Step::Do::PowerOn)},
         {"0 event 36/35/0 Start-up {A14,A15}",
          "0 action 36/35/1 UART p1 [53] sends 1 byte on port 1 at 9600 8N1",
          "60000 event 35/31/0 Time (timer 1, 1 minute) {A12}",
          "60000 action 35/31/1 UART p1 [54] sends 1 byte on port 1 at 9600 8N1",
          "120000 event 35/31/0 Time (timer 1, 1 minute) {A12}",
          "120000 action 35/31/1 UART p1 [54] sends 1 byte on port 1 at 9600 8N1"},
         {{"A12", "periodic"}},
         150000},
        {"a loop reaches the Virtual event of another keypad 20 ms later",
         {Sender(1, {LoopTo(2, 20)}), Receiver(2)},
         {Do(0, Step::Do::PowerOn), Do(100, Step::Do::Press, 1, 1)},
         {"0 state power on: LEDs off, relays off, I/O lines inputs, pages at 1 {A10,A15}",
          "100 event 1/0/0 Press", "100 action 1/0/1 CASD passes key 20 to ID 2 {A8}",
          "120 event 20/36/0 Virtual (loop from ID 1) {A8,A9}",
          "120 action 20/36/1 UART p1 [56] sends 1 byte on port 1 at 9600 8N1"}},
        {"loops that run nothing: own ID, an ID not in the site, a key without Virtual event",
         {Sender(1, {LoopTo(1, 20), LoopTo(7, 20), LoopTo(2, 21)}), Receiver(2)},
         {Do(0, Step::Do::PowerOn), Do(100, Step::Do::Press, 1, 1)},
         {"0 state power on: LEDs off, relays off, I/O lines inputs, pages at 1 {A10,A15}",
          "100 event 1/0/0 Press", "100 action 1/0/1 CASD passes key 20 to ID 1 {A8}",
          "100 action 1/0/2 CASD passes key 20 to ID 7 {A8}",
          "100 action 1/0/3 CASD passes key 21 to ID 2 {A8}",
          "120 note loop to key 20 of ID 1, the keypad's own ID: nothing runs {A8,A9}",
          "120 note loop to ID 7: no keypad of the site has it; nothing runs {A8,A9}",
          "120 note loop from ID 1: key 21 has no Virtual event; nothing runs {A8,A9}"}},
        {"a loop to model 2, which is sent no ID",
         {Sender(1, {LoopTo(2, 20)}),
          [] {
              // ID 2 of model 2. The note in the trace shows that this model is sent no ID, yet it
              // still receives the loop.
              qz::Configuration c = Keypad(2, 2);
              Add(c, 20, qz::kFamilyVirtual, 0, 0, {Uart("V", 1, 0)});
              return c;
          }()},
         {Do(0, Step::Do::PowerOn), Do(100, Step::Do::Press, 1, 1)},
         {"0 state power on: LEDs off, relays off, I/O lines inputs, pages at 1 {A10,A15}",
          "100 event 1/0/0 Press", "100 action 1/0/1 CASD passes key 20 to ID 2 {A8}",
          "120 note this model is sent no ID: whether it takes a loop to ID 2 is not known {A8,A9}",
          "120 event 20/36/0 Virtual (loop from ID 1) {A8,A9}",
          "120 action 20/36/1 UART p1 [56] sends 1 byte on port 1 at 9600 8N1"}},
        {"two keypads with one ID both receive",
         {Sender(1, {LoopTo(2, 20)}), Receiver(2), Receiver(2)},
         {Do(0, Step::Do::PowerOn), Do(100, Step::Do::Press, 1, 1)},
         {"0 state power on: LEDs off, relays off, I/O lines inputs, pages at 1 {A10,A15}",
          "100 event 1/0/0 Press", "100 action 1/0/1 CASD passes key 20 to ID 2 {A8}",
          "120 event 20/36/0 Virtual (loop from ID 1) {A8,A9,A20}",
          "120 action 20/36/1 UART p1 [56] sends 1 byte on port 1 at 9600 8N1",
          "120 event 20/36/0 Virtual (loop from ID 1) {A8,A9,A20}",
          "120 action 20/36/1 UART p1 [56] sends 1 byte on port 1 at 9600 8N1"}},
    };
    // With one keypad, AfterPowerOn trims the trace. With several keypads, each logs its own
    // power-on line at 0, and only the first is kept: for a site of 3, indices 1 and 2 are erased.
    // That is why the expected rows start with a single "0 state power on" line.
    for (const Row& row : rows) {
        std::vector<std::string> lines = RunRow(row);
        if (row.site.size() == 1) {
            lines = AfterPowerOn(lines);
        } else {
            // The other keypads' power-on lines, all at 0.
            lines.erase(lines.begin() + 1, lines.begin() + static_cast<long>(row.site.size()));
        }
        EXPECT_EQ(lines, row.expected) << row.name;
    }
}

} // namespace

namespace {

// Line 1 falling drives it high, rising drives it low: with own outputs triggering, the clock
// would never leave this instant. The run stops with a note instead of hanging.
TEST(StateEvents, ARunawayInstantStopsTheRun) {
    qz::Configuration c = rtest::Keypad(1, 2);
    qz::IoAction high;
    high.io = 1;
    high.output = 1;
    qz::IoAction low;
    low.io = 1;
    rtest::Add(c, 33, qz::kFamilyIoLow, 0, 0, {high.ToActionText()});
    rtest::Add(c, 34, qz::kFamilyIoHigh, 0, 0, {low.ToActionText()});
    rtest::Add(c, 1, qz::kFamilyKey, 0, 0, {low.ToActionText()});
    qz::rt::Assumptions as;
    // Without A17 "own", the key's output would not trigger the I/O events and no cycle would
    // start, so the test cannot go on if this is refused.
    ASSERT_EQ(qz::rt::ApplyAssumption(as, "A17", "own"), "");
    qz::rt::Scenario sc;
    sc.steps = {rtest::Do(0, qz::rt::Step::Do::PowerOn), rtest::Do(5, qz::rt::Step::Do::Press, 1),
                rtest::Do(6, qz::rt::Step::Do::Release, 1)};
    const auto trace = qz::rt::Run({c}, sc, as);
    ASSERT_FALSE(trace.empty());
    // The run has to end on the note about the 100000 limit, at the instant the cycle began, 5 ms,
    // rather than hang or stop at some other time.
    EXPECT_EQ(rtest::Show(trace.back()),
              "5 note the run stops: more than 100000 happenings at one instant, the clock would "
              "not move on");
}

} // namespace
