// Key events: press, release, long press and repeat, each row a small project and the trace.
#include <gtest/gtest.h>

#include "RuntimeTestSupport.h"

namespace {

using namespace rtest;
using qz::rt::Step;

TEST(KeyEvents, PressAndReleaseSendTheirStrings) {
    qz::Configuration c = Keypad();
    Add(c, 1, qz::kFamilyKey, 0, 0, {Uart("ON")});
    Add(c, 1, qz::kFamilyKey, 1, 0, {Uart("OFF", 2, 2)});
    qz::rt::Scenario sc;
    sc.untilMs = 5000;
    sc.steps = {Do(0, Step::Do::PowerOn), Do(100, Step::Do::Press, 1),
                Do(300, Step::Do::Release, 1)};
    const std::vector<std::string> expected{
        "0 state power on: LEDs off, relays off, I/O lines inputs, pages at 1 {A10,A15}",
        "100 event 1/0/0 Press",
        "100 action 1/0/1 UART p1 [4f4e0d] sends 3 bytes on port 1 at 9600 8N1",
        "300 event 1/1/0 Release",
        "300 action 1/1/1 UART p2 [4f46460d0a] sends 5 bytes on port 2 at 9600 8N1",
    };
    EXPECT_EQ(Show(qz::rt::Run({c}, sc)), expected);
}

} // namespace
