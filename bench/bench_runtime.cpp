// A site of four keypads run through a scenario of N key events (presses and releases), with
// strings, relays, LEDs, a compare answered by a device and loops between the keypads. The figure
// to watch: the time per run grows with N in proportion.
#include <benchmark/benchmark.h>

#include "model/ActionTexts.h"
#include "model/Configuration.h"
#include "runtime/Runtime.h"

namespace {

// Every keypad gets eight keys, each with three events: a press running five actions (string,
// compare, relay, LED, loop), a release sending one string, and a Virtual event at index 8 + key
// that switches a relay.
qz::Configuration MakeKeypad(int id) {
    qz::Configuration c;
    c.ChangeModel(1, 0, false);
    c.idNumber = id;
    for (int key = 0; key < 8; ++key) {
        c.keys[key].ledBrightness = 5;
        qz::Rs232Action uart;
        uart.data = "KEY" + std::to_string(key + 1);
        uart.endChar = 1;
        uart.port = key % 2;
        qz::RelayAction relay;
        relay.port = key % 3;
        relay.action = key % 2;
        qz::LedAction led;
        led.button = key;
        led.lightAction = 2;
        qz::CompareAction cmp;
        cmp.data = "OK";
        // The compare waits on the same port the string went out on, where the scenario's peers
        // answer.
        cmp.port = uart.port;
        qz::LoopAction loop;
        // id % 4 + 1 chains the keypads in a ring: 1 loops to 2, 2 to 3, 3 to 4 and 4 back to 1;
        // key 0 gives keyNo 9, for the Virtual event added at index 8 below.
        loop.id = id % 4 + 1;
        loop.keyNo = 9 + key;
        const int press = c.AddEvent(key, qz::kFamilyKey, 0, 0);
        for (const std::string& t : {uart.ToActionText(), cmp.ToActionText(),
                                     relay.ToActionText(), led.ToActionText(),
                                     loop.ToActionText()}) {
            c.AddAction(key, press, t);
        }
        const int release = c.AddEvent(key, qz::kFamilyKey, 1, 0);
        uart.data = "UP";
        c.AddAction(key, release, uart.ToActionText());
        // The loop's target: a Virtual event on the next keypad.
        const int virt = c.AddEvent(8 + key, qz::kFamilyVirtual, 0, 0);
        // Inverted so that the Virtual event switches the relay the other way from the press.
        relay.action = 1 - relay.action;
        c.AddAction(8 + key, virt, relay.ToActionText());
    }
    return c;
}

qz::rt::Scenario MakeScenario(int events) {
    qz::rt::Scenario sc;
    qz::rt::Step on;
    on.what = qz::rt::Step::Do::PowerOn;
    sc.steps.push_back(on);
    for (int i = 0; i < events; ++i) {
        qz::rt::Step s;
        // Each press and its release share one time, 50 ms apart per pair: i = 0 and 1 run at 10
        // ms, i = 2 and 3 at 60 ms.
        s.atMs = 10 + 50LL * (i / 2);
        s.what = i % 2 == 0 ? qz::rt::Step::Do::Press : qz::rt::Step::Do::Release;
        // The keypad changes with every pair and the key every eight events: i = 0..7 press and
        // release key 1 on keypads 1 to 4, and i = 8 starts key 2 on keypad 1.
        s.keypad = 1 + (i / 2) % 4;
        s.key = 1 + (i / 8) % 8;
        sc.steps.push_back(s);
    }
    for (int id = 1; id <= 4; ++id) {
        for (int port = 1; port <= 2; ++port) {
            // One peer for each keypad and each of ports 1 and 2, eight in all, so that every
            // compare has a device to answer it.
            sc.peers.push_back({id, port, "\r", "OK\r", 5});
        }
    }
    // The run goes on 5 s past the last step so that the answers and loops it started can finish.
    sc.untilMs = sc.steps.back().atMs + 5000;
    return sc;
}

void BM_RunFourKeypads(benchmark::State& state) {
    const std::vector<qz::Configuration> site{MakeKeypad(1), MakeKeypad(2), MakeKeypad(3),
                                              MakeKeypad(4)};
    const qz::rt::Scenario sc = MakeScenario(static_cast<int>(state.range(0)));
    size_t lines = 0;
    for (auto _ : state) {
        const std::vector<qz::rt::TraceLine> trace = qz::rt::Run(site, sc);
        // Only the last iteration's trace size is kept; every run of the same scenario is expected
        // to give the same count.
        lines = trace.size();
        benchmark::DoNotOptimize(trace.data());
    }
    state.counters["events"] = double(state.range(0));
    state.counters["lines"] = double(lines);
    // Feeds the oN fit below, which checks that the time per run grows in proportion to the number
    // of events.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RunFourKeypads)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
