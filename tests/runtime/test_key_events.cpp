// Key events: press, release, long press and repeat, each row a small project and the trace.
#include <gtest/gtest.h>

#include "RuntimeTestSupport.h"

namespace {

using namespace rtest;
using qz::rt::Step;

// Key 1 sends "ON" on Press (slot 0) and "OFF" on Release (slot 1). The trace shows the release
// row going out on port 2.
qz::Configuration PressRelease() {
    qz::Configuration c = Keypad();
    Add(c, 1, qz::kFamilyKey, 0, 0, {Uart("ON")});
    Add(c, 1, qz::kFamilyKey, 1, 0, {Uart("OFF", 2, 2)});
    return c;
}

// Key 2 has a Press row in slot 0 and a Long row in slot 2; the trace names them 2/0 and 2/2.
qz::Configuration WithLong() {
    qz::Configuration c = Keypad();
    Add(c, 2, qz::kFamilyKey, 0, 0, {Uart("P", 1, 0)});
    Add(c, 2, qz::kFamilyKey, 2, 0, {Uart("L", 1, 0)});
    return c;
}

// keys[2] is key 3, since keys is indexed from 0. The digit is stored as a character, as given.
// The rows show '2' repeating every 2 s under the default A3, and '9' used with A3 "at-once".
qz::Configuration Repeating(char digit) {
    qz::Configuration c = Keypad();
    Add(c, 3, qz::kFamilyKey, 0, 0, {Uart("V+", 1, 0)});
    c.keys[2].repeatInterval = digit;
    return c;
}

// Each row gives a name, the site, the steps, the trace expected after power-on and, if needed,
// assumption overrides. The long-press threshold defaults to 2000 ms after key down: a press at
// 1000 gives Long at 3000, and a release at 2999 comes before it, so no Long fires. With
// "suppress,500", Press waits for key up (400) and Long fires at 1000 + 500 = 1500. Repeats at
// 2000 and 4000 stop because the release at 4500 comes before 6000.
TEST(KeyEvents, EachSourceRunsItsSlot) {
    const std::vector<Row> rows{
        {"press and release",
         {PressRelease()},
         {Do(0, Step::Do::PowerOn), Do(100, Step::Do::Press, 1), Do(300, Step::Do::Release, 1)},
         {"100 event 1/0/0 Press",
          "100 action 1/0/1 UART p1 [4f4e0d] sends 3 bytes on port 1 at 9600 8N1",
          "300 event 1/1/0 Release",
          "300 action 1/1/1 UART p2 [4f46460d0a] sends 5 bytes on port 2 at 9600 8N1"}},
        {"a key pressed before power on does nothing",
         {PressRelease()},
         {Do(0, Step::Do::Press, 1), Do(10, Step::Do::PowerOn)},
         {"0 note the keypad is off: the step does nothing",
          "10 state power on: LEDs off, relays off, I/O lines inputs, pages at 1 {A10,A15}"}},
        {"long press: Press at key down, Long at the threshold",
         {WithLong()},
         {Do(0, Step::Do::PowerOn), Do(1000, Step::Do::Press, 2), Do(3500, Step::Do::Release, 2)},
         {"1000 event 2/0/0 Press {A2}",
          "1000 action 2/0/1 UART p1 [50] sends 1 byte on port 1 at 9600 8N1",
          "3000 event 2/2/0 Long {A2}",
          "3000 action 2/2/1 UART p1 [4c] sends 1 byte on port 1 at 9600 8N1"}},
        {"long press released before the threshold",
         {WithLong()},
         {Do(0, Step::Do::PowerOn), Do(1000, Step::Do::Press, 2), Do(2999, Step::Do::Release, 2)},
         {"1000 event 2/0/0 Press {A2}",
          "1000 action 2/0/1 UART p1 [50] sends 1 byte on port 1 at 9600 8N1"}},
        {"Long suppresses Press, a threshold of 500 ms: a short press runs Press at key up",
         {WithLong()},
         {Do(0, Step::Do::PowerOn), Do(100, Step::Do::Press, 2), Do(400, Step::Do::Release, 2),
          Do(1000, Step::Do::Press, 2), Do(2000, Step::Do::Release, 2)},
         {"400 event 2/0/0 Press (released before the long-press threshold) {A2}",
          "400 action 2/0/1 UART p1 [50] sends 1 byte on port 1 at 9600 8N1",
          "1500 event 2/2/0 Long {A2}",
          "1500 action 2/2/1 UART p1 [4c] sends 1 byte on port 1 at 9600 8N1"},
         {{"A2", "suppress,500"}}},
        {"repeat every 2 s while held, the first 2 s after key down",
         {Repeating('2')},
         {Do(0, Step::Do::PowerOn), Do(0, Step::Do::Press, 3), Do(4500, Step::Do::Release, 3)},
         {"0 event 3/0/0 Press",
          "0 action 3/0/1 UART p1 [562b] sends 2 bytes on port 1 at 9600 8N1",
          "2000 event 3/0/0 Press (repeat) {A3}",
          "2000 action 3/0/1 UART p1 [562b] sends 2 bytes on port 1 at 9600 8N1",
          "4000 event 3/0/0 Press (repeat) {A3}",
          "4000 action 3/0/1 UART p1 [562b] sends 2 bytes on port 1 at 9600 8N1"}},
        {"repeat at once: the first repeat follows the press",
         {Repeating('9')},
         {Do(0, Step::Do::PowerOn), Do(0, Step::Do::Press, 3), Do(1000, Step::Do::Release, 3)},
         {"0 event 3/0/0 Press",
          "0 action 3/0/1 UART p1 [562b] sends 2 bytes on port 1 at 9600 8N1",
          "0 note 3/-1/0 Press (repeat) waits: another list runs {A1}",
          "3 event 3/0/0 Press (repeat) {A1,A3}",
          "3 action 3/0/1 UART p1 [562b] sends 2 bytes on port 1 at 9600 8N1"},
         {{"A3", "at-once"}}},
        {"a key with no event, a key pressed twice, a virtual key",
         {PressRelease()},
         {Do(0, Step::Do::PowerOn), Do(1, Step::Do::Press, 5), Do(2, Step::Do::Press, 1),
          Do(3, Step::Do::Press, 1), Do(4, Step::Do::Press, 20)},
         {"1 note 5/-1/0 key 5 has no event", "2 event 1/0/0 Press",
          "2 action 1/0/1 UART p1 [4f4e0d] sends 3 bytes on port 1 at 9600 8N1",
          "3 note 1/-1/0 key 1 is already down", "4 note key 20 is no button of this model"}},
    };
    // The row name is streamed into the failure message, so a mismatch points to its row.
    for (const Row& row : rows) {
        EXPECT_EQ(AfterPowerOn(RunRow(row)), row.expected) << row.name;
    }
}

} // namespace
