// The assumptions by name, the sensitivity of a run to A1, A7 and A13, and determinism.
#include <gtest/gtest.h>

#include "RuntimeTestSupport.h"

namespace {

using namespace rtest;
using qz::rt::Assumptions;
using qz::rt::Step;

// Checks AssumptionTable against the Assumptions defaults: there must be exactly 20 entries, with
// ids "A1" to "A20" in table order. The default choice of each entry must be the first one its
// table entry lists. Every listed choice must also apply to a fresh Assumptions and then read back
// unchanged through ChoiceOf.
TEST(Assumptions, TheTableListsA1ToA20WithTheDefaultFirst) {
    const auto& table = qz::rt::AssumptionTable();
    ASSERT_EQ(table.size(), 20u);
    const Assumptions defaults;
    for (size_t i = 0; i < table.size(); ++i) {
        // The id comes from the position, so index 0 must be "A1" and index 19 must be "A20"; a
        // gap or a swapped entry fails here.
        EXPECT_EQ(table[i].id, "A" + std::to_string(i + 1));
        const std::string current = qz::rt::ChoiceOf(defaults, table[i].id);
        // An entry whose choices list is empty has no first choice to compare with, so the default
        // check is skipped for it, though its id is still checked.
        if (!table[i].choices.empty()) {
            EXPECT_EQ(current, table[i].choices.front()) << table[i].id;
        }
        // Every named choice is accepted, and read back as it was given.
        for (const std::string& choice : table[i].choices) {
            Assumptions a;
            // ApplyAssumption reports success as an empty string and failure as the fault text, so
            // "" here means the choice was accepted.
            EXPECT_EQ(qz::rt::ApplyAssumption(a, table[i].id, choice), "") << choice;
            EXPECT_EQ(qz::rt::ChoiceOf(a, table[i].id), choice) << table[i].id;
        }
    }
}

// Each case applies one choice to a fresh Assumptions, then checks both the exact fault text and
// what ChoiceOf reads back. Accepted choices can read back in a normalised form: "3000" for A2
// reads back as "press,3000". Refused choices leave the default in place: A2 "0" is outside 1 to
// 60000 ms, so A2 stays "press". An unknown id such as A21 reads back as "".
TEST(Assumptions, ChoicesByName) {
    struct Case {
        const char* id;
        const char* choice;
        const char* fault; // "" when accepted
        const char* after; // ChoiceOf after it
    };
    const Case cases[] = {
        {"A1", "preempt", "", "preempt"},
        {"A2", "3000", "", "press,3000"},
        {"A2", "suppress,500", "", "suppress,500"},
        {"A2", "0", "A2: 0 is out of range (1 to 60000 ms)", "press"},
        {"A4", "1000", "", "1000"},
        {"A4", "50", "A4: unknown choice \"50\" (known: 100, 10, 1000)", "100"},
        {"A6", "120", "", "120"},
        {"A7", "skip-self,keep-buffer,2500", "", "skip-self,keep-buffer,2500"},
        {"A7", "skip-self,bogus",
         "A7: unknown choice \"bogus\" (known: skip-rest, skip-self, "
         "keep-buffer, a number of ms)",
         "skip-rest"},
        {"A8", "", "A8: unknown choice \"\" (known: a number of ms)", "20"},
        {"A9", "fixed", "", "fixed"},
        {"A9", "other", "A9: unknown choice \"other\" (known: fixed)", "fixed"},
        {"A13", "key-down", "", "key-down"},
        {"A21", "x", "unknown assumption \"A21\" (A1 to A20)", ""},
    };
    for (const Case& c : cases) {
        Assumptions a;
        // The id and choice are streamed into the failure message so that a failing case in the
        // table can be told apart from the others.
        EXPECT_EQ(qz::rt::ApplyAssumption(a, c.id, c.choice), c.fault) << c.id << "=" << c.choice;
        EXPECT_EQ(qz::rt::ChoiceOf(a, c.id), c.after) << c.id << "=" << c.choice;
        // A fault makes the whole choice void. With "skip-self,bogus" for A7, the valid first part
        // must not stick either, which the equality with a default Assumptions proves.
        if (*c.fault) {
            EXPECT_TRUE(a == Assumptions{}) << "a refused choice changes nothing";
        }
    }
}

// Key 1 asks a device on port 1 and goes on only with its answer; nobody answers.
qz::Configuration AsksWithoutAnswer() {
    // The three rows of key 1 send "PWR?", compare the reply with "OK", then send "ON". The
    // scenarios that use this configuration add no peer that replies, so the compare always times
    // out.
    qz::Configuration c = Keypad();
    qz::CompareAction cmp;
    cmp.data = "OK";
    Add(c, 1, qz::kFamilyKey, 0, 0, {Uart("PWR?"), cmp.ToActionText(), Uart("ON")});
    return c;
}

// A single send with no wait or compare, so none of the tried assumption choices has anything to
// change.
qz::Configuration OneString() {
    qz::Configuration c = Keypad();
    Add(c, 1, qz::kFamilyKey, 0, 0, {Uart("ON")});
    return c;
}

// Returns the Difference for one id and choice. If there is none, it records a non-fatal failure
// and returns a static empty Difference, so the caller's checks still run on a reference that
// stays valid.
const qz::rt::Difference& Of(const std::vector<qz::rt::Difference>& all, const char* id,
                             const char* choice) {
    for (const auto& d : all) {
        if (d.id == id && d.choice == choice) {
            return d;
        }
    }
    static const qz::rt::Difference none{};
    ADD_FAILURE() << "no entry for " << id << "=" << choice;
    return none;
}

// With no reply, the default A7 handling skips every row after the compare, so row 3 is not sent.
// Under skip-self only the compare row is skipped, and row 3 is sent. Sensitivity reports both
// sides: lines found only in the default run, and lines found only in the variant.
TEST(Sensitivity, ACompareNobodyAnswersIsFlagged) {
    qz::rt::Scenario sc;
    sc.steps = {Do(0, Step::Do::PowerOn), Do(100, Step::Do::Press, 1),
                Do(200, Step::Do::Release, 1)};
    const auto all = qz::rt::Sensitivity({AsksWithoutAnswer()}, sc);
    ASSERT_EQ(all.size(), 5u); // A1 parallel, preempt; A7 skip-self, keep-buffer; A13 key-down
    const auto& skipSelf = Of(all, "A7", "skip-self");
    EXPECT_EQ(Show(skipSelf.onlyBase),
              (std::vector<std::string>{"1106 skip 1/0/3 UART row 3 does not run: no match on "
                                        "port 1 within 1000 ms {A7}"}));
    EXPECT_EQ(
        Show(skipSelf.onlyVariant),
        (std::vector<std::string>{
            "1106 skip 1/0/2 UCMP p1 row 2 is skipped: no match on port 1 within 1000 ms {A7}",
            "1106 action 1/0/3 UART p1 [4f4e0d] sends 3 bytes on port 1 at 9600 8N1"}));
    // Only one list ever runs in this scenario, so running lists in parallel under A1 cannot
    // produce a line the default run lacks.
    EXPECT_TRUE(Of(all, "A1", "parallel").onlyBase.empty());
}

// Sensitivity still returns one entry for each tried choice, five here as in the test above, but
// every entry must be empty on both sides.
TEST(Sensitivity, OneStringAloneIsNotFlagged) {
    qz::rt::Scenario sc;
    sc.steps = {Do(0, Step::Do::PowerOn), Do(100, Step::Do::Press, 1),
                Do(200, Step::Do::Release, 1)};
    const auto all = qz::rt::Sensitivity({OneString()}, sc);
    EXPECT_EQ(all.size(), 5u);
    for (const auto& d : all) {
        EXPECT_TRUE(d.onlyBase.empty() && d.onlyVariant.empty()) << d.id << "=" << d.choice;
    }
}

// Key 1 waits a second and then sends "A"; key 2 is pressed at 10 ms while that wait is still
// running. Under preempt, key 2's event stops key 1's list at 10, so "A" is never sent and "B"
// goes out at once. Under parallel, the default run still holds lines that the parallel run lacks.
TEST(Sensitivity, TwoPressesDuringALongListDependOnA1) {
    qz::Configuration c = Keypad();
    qz::DelayAction wait;
    wait.second = 1;
    Add(c, 1, qz::kFamilyKey, 0, 0, {wait.ToActionText(), Uart("A")});
    Add(c, 2, qz::kFamilyKey, 0, 0, {Uart("B")});
    qz::rt::Scenario sc;
    sc.steps = {Do(0, Step::Do::PowerOn), Do(0, Step::Do::Press, 1), Do(10, Step::Do::Press, 2)};
    const auto all = qz::rt::Sensitivity({c}, sc);
    EXPECT_EQ(Show(Of(all, "A1", "preempt").onlyVariant),
              (std::vector<std::string>{
                  "10 skip 1/0/2 UART row 2 does not run: stopped by a new event {A1}",
                  "10 event 2/0/0 Press {A1}",
                  "10 action 2/0/1 UART p1 [420d] sends 2 bytes on port 1 at 9600 8N1"}));
    EXPECT_FALSE(Of(all, "A1", "parallel").onlyBase.empty());
}

// Builds a two-keypad site with loops, a virtual event, a compare, peers and 100 steps. Run is
// then called twice, and the results must be equal line for line.
TEST(Determinism, TheSameRunGivesTheSameTrace) {
    qz::Configuration a = AsksWithoutAnswer();
    qz::Configuration b = Keypad(2);
    qz::LoopAction loop;
    loop.id = 1;
    loop.keyNo = 1;
    Add(b, 1, qz::kFamilyKey, 0, 0, {loop.ToActionText(), Uart("X", 2, 0, 1, 3, 1)});
    // Gives the first keypad a Virtual event on key 1 as well, so the loop rows in the second
    // keypad can reach it.
    Add(a, 1, qz::kFamilyVirtual, 0, 0, {Uart("V")});
    qz::rt::Scenario sc;
    sc.untilMs = 20000;
    // Fifty rounds, 97 ms apart: the first round is the power-on, every later round presses and
    // releases after 40 ms, alternating the last Do argument between 1 and 2.
    for (int i = 0; i < 50; ++i) {
        sc.steps.push_back(
            Do(i * 97, i == 0 ? Step::Do::PowerOn : Step::Do::Press, 1, i == 0 ? -1 : 1 + i % 2));
        sc.steps.push_back(Do(i * 97 + 40, Step::Do::Release, 1, 1 + i % 2));
    }
    // A peer entry that pairs the query "PWR?\r" with the reply "OK", so that some of the compares
    // in this run can succeed.
    sc.peers.push_back({1, 1, "PWR?\r", "OK", 30});
    const auto first = qz::rt::Run({a, b}, sc);
    // A lower bound on the trace length, so that determinism is not proven on a trace that is
    // almost empty.
    EXPECT_GT(first.size(), 100u);
    EXPECT_EQ(first, qz::rt::Run({a, b}, sc));
    // Stepping by hand gives the same lines as the whole run.
    qz::rt::Simulator sim({a, b});
    sim.scheduleScenario(sc);
    while (sim.nextTime() && *sim.nextTime() <= sc.untilMs) {
        sim.step();
    }
    EXPECT_EQ(sim.trace(), first);
}

} // namespace
