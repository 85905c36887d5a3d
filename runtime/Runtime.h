#pragma once
// A model of what keypads do with their configuration, run on a virtual clock.
//
// Everything the frames fix is exact: the bytes an RS232 action sends are the data area of its
// action record as the upload encodes it. Every point the frames leave open is an assumption
// (A1..A20) with a default; a run is given the assumptions as a value, and every trace line that
// depends on one names it. Plain C++: no Qt, no threads, nothing sleeps. The same site, scenario
// and assumptions give the same trace.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Configuration.h"

namespace qz::rt {

using TimeMs = std::int64_t;

// ---------------------------------------------------------------------------------------------
// Assumptions

struct Assumptions {
    enum class Overlap { Queue, Parallel, Preempt };      // A1
    enum class Continuous { UntilKeyUp, UntilNextEvent }; // A5
    enum class CompareMiss { SkipRest, SkipSelf };        // A7
    enum class StateRead { ListStart, KeyDown };          // A13

    Overlap overlap = Overlap::Queue;                // A1
    int longPressMs = 2000;                          // A2: threshold
    bool longSuppressesPress = false;                // A2
    bool repeatAtOnce = false;                       // A3: first repeat at key down
    int delayUnitMs = 100;                           // A4: 10, 100 or 1000
    Continuous continuous = Continuous::UntilKeyUp;  // A5
    int irAirMs = 70;                                // A6
    int compareWaitMs = 1000;                        // A7
    CompareMiss compareMiss = CompareMiss::SkipRest; // A7
    bool compareKeepsBuffer = false;                 // A7
    int loopDelayMs = 20;                            // A8
    bool toggleAdvanceThenRun = false;               // A11
    bool timersPeriodic = false;                     // A12
    StateRead stateRead = StateRead::ListStart;      // A13
    bool startAfterUpload = false;                   // A14 (a scenario holds no upload yet)
    bool ownOutputsTrigger = false;                  // A17

    bool operator==(const Assumptions& other) const;
};

// One row of the assumption table, for `--assume ID=CHOICE` and the editor's table.
struct AssumptionInfo {
    std::string id;                   // "A1" .. "A20"
    std::string point;                // the open point, in a few words
    std::vector<std::string> choices; // the choice names; the first is the default. Empty for an
                                      // assumption that has no other choice.
    bool takesNumber = false;         // a number in ms is also accepted as a choice ("A2=3000")
};
const std::vector<AssumptionInfo>& AssumptionTable(); // A1 .. A20 in order

// Applies "CHOICE" to assumption `id`: empty on success, else the reason (unknown id, unknown
// choice with the known ones listed, number out of range); a refused choice changes nothing.
// An assumption that holds a number beside its named choice takes both, separated by commas
// ("A2=suppress,3000", "A7=skip-self,keep-buffer,2500"). Assumptions without other choices accept
// "fixed".
std::string ApplyAssumption(Assumptions& assumptions, std::string_view id, std::string_view choice);
// The name of the current choice of `id` (a number as its decimal text), in the form
// ApplyAssumption accepts: a number that is not the default follows the name ("press,3000");
// "fixed" for an assumption without other choices; empty for an unknown id.
std::string ChoiceOf(const Assumptions& assumptions, std::string_view id);

// ---------------------------------------------------------------------------------------------
// Scenario: what happens from outside

struct Step {
    enum class Do { PowerOn, Press, Release, Io, Receive };
    TimeMs atMs = 0;
    Do what = Do::PowerOn;
    int keypad = -1; // the keypad's ID; -1: the only keypad of a one-keypad site (all for PowerOn)
    int key = 0;     // 1..36 for Press and Release
    int line = 0;    // 1..3 for Io
    int level = 0;   // 0 or 1 for Io
    int port = 0;    // 1..3 for Receive
    std::string bytes; // for Receive
};

// A serial device on a port: when the bytes `on` have gone out on that port, `reply` arrives
// `afterMs` later.
struct Peer {
    int keypad = -1; // ID; -1 as in Step
    int port = 1;
    std::string on;
    std::string reply;
    TimeMs afterMs = 0;
};

struct Scenario {
    TimeMs untilMs = 60000;
    std::vector<Step> steps; // any order; equal times keep their order
    std::vector<Peer> peers;
};

// ---------------------------------------------------------------------------------------------
// Trace

struct TraceLine {
    enum class Kind { Event, Action, Skip, State, Note };
    TimeMs tMs = 0;
    int keypad = 0; // the keypad's ID
    int site = 0;   // the keypad's position in the site (two keypads may share an ID)
    Kind kind = Kind::Note;
    int key = 0;          // 1..36; 0 when the line belongs to no key
    int slot = -1;        // 0..36; -1 when none
    int row = 0;          // 1-based action number in its list; 0 when none
    std::string mnemonic; // "UART", "INFR", ...; empty when none
    int port = 0;         // 1..3; 0 when none
    std::string bytes;    // UART: the bytes sent, end characters included; INFR: the code bytes
    std::string text;     // what happened, in readable words (no time, keypad or key prefix)
    std::vector<std::string> assume; // ids of the assumptions the line depends on, ascending

    bool operator==(const TraceLine& other) const;
};

const char* KindName(TraceLine::Kind kind); // "event", "action", "skip", "state", "note"

// ---------------------------------------------------------------------------------------------
// State of one keypad, as the editor shows it

struct KeypadState {
    enum class Io { Input, Low, High };
    int id = 0;
    bool powered = false;
    std::array<bool, kKeyCount> led{};
    std::array<bool, 3> relay{};
    std::array<Io, 3> io{Io::Input, Io::Input, Io::Input};
    std::array<int, 3> inputLevel{1, 1, 1};  // what the outside drives on an input line
    std::array<int, 4> page{1, 1, 1, 1};     // active number per page class
    std::array<int, kKeyCount> toggleStep{}; // next step (1-based) of each toggle key; 0: none
    bool busy = false;                       // an action list is running or queued
};

// ---------------------------------------------------------------------------------------------
// The run

class Site;

class Simulator {
  public:
    // The keypads of the site, each with its configuration (keyed by their idNumber).
    Simulator(std::vector<Configuration> keypads, Assumptions assumptions = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // From outside; a time before now() is taken as now().
    void schedule(const Step& step);
    void addPeer(const Peer& peer);
    void scheduleScenario(const Scenario& scenario); // its steps and peers

    TimeMs now() const;
    std::optional<TimeMs> nextTime() const; // of the next pending happening
    // Handles every happening up to and including `t`, then sets the clock to `t`.
    void runUntil(TimeMs t);
    // Handles the happenings of the next time there is one: false when nothing is pending.
    bool step();

    const std::vector<TraceLine>& trace() const;
    int keypadCount() const;
    const KeypadState& state(int sitePosition) const;
    const Assumptions& assumptions() const;

  private:
    Site* m_site;
};

// A whole run: the scenario's steps and peers, until its untilMs.
std::vector<TraceLine> Run(const std::vector<Configuration>& keypads, const Scenario& scenario,
                           const Assumptions& assumptions = {});

// Lines that differ between the run under `base` and the run under one other choice of A1, A7 or
// A13.
struct Difference {
    std::string id;                     // "A1", "A7", "A13"
    std::string choice;                 // the choice's name
    std::vector<TraceLine> onlyBase;    // lines of the base run the variant does not have
    std::vector<TraceLine> onlyVariant; // lines of the variant the base run does not have
};
// One entry per other choice of A1, A7 and A13, also those that differ in nothing (both lists
// empty).
std::vector<Difference> Sensitivity(const std::vector<Configuration>& keypads,
                                    const Scenario& scenario, const Assumptions& base = {});

} // namespace qz::rt
