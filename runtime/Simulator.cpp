// The run: a site of keypads on one virtual clock. Happenings wait in one queue ordered by time
// and, at equal times, by the order they were scheduled; handling one may schedule others. Nothing
// here reads a real clock, so equal inputs give equal traces.
#include <algorithm>
#include <deque>
#include <map>
#include <queue>
#include <tuple>

#include "Program.h"
#include "Runtime.h"
#include "model/KvqCmd.h"
#include "model/KvqEventStr.h"

namespace qz::rt {

namespace {

using Kind = TraceLine::Kind;
using Assume = std::vector<std::string>;

// A runaway site (two keypads looping to each other, a continuous send) stops here rather than
// filling the memory; the trace says so.
constexpr size_t kTraceLimit = 1'000'000;
// Happenings at one instant beyond which the clock would never move on again (lists of two
// keypads' I/O lines driving each other, say).
constexpr int kInstantLimit = 100'000;
// What a port keeps of what it received.
constexpr size_t kReceiveKeep = 4096;

// Orders assumption ids by the number after their first character, so "A2" comes before "A10",
// then drops duplicates; {"A17", "A2", "A17"} becomes {"A2", "A17"}. Every id reaching here is
// expected to be a letter followed by digits, since std::stoi reads the rest.
Assume Sorted(Assume ids) {
    std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(1)) < std::stoi(b.substr(1));
    });
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Maps the record's stop bits, counted in halves, to the text of a line setting: 3 gives "1.5", 4
// gives "2", and anything else, 2 included, gives "1".
const char* StopText(int halves) {
    return halves == 3 ? "1.5" : halves == 4 ? "2" : "1";
}

// Builds the usual short form of a UART line setting from the record's fields: baud 9600, 8 data
// bits and parity code 1 read "9600 8N1"; code 2 gives O and code 3 gives E.
std::string LineText(const ProgramAction& a) {
    const char parity = a.parityCode == 2 ? 'O' : a.parityCode == 3 ? 'E' : 'N';
    return std::to_string(a.baud) + " " + std::to_string(a.dataBits) + parity +
           StopText(a.stopHalves);
}

// The time the last of `bytes` bytes has gone out, from the start of the send, in ms (rounded up).
TimeMs ByteTimeMs(const ProgramAction& a, size_t bytes) {
    // Counts one byte in half bits (start bit, data bits and parity bit doubled, plus the stop
    // halves) so that 1.5 stop bits stay whole. At 9600 8N1 a byte is 2*(1+8+0)+2 = 20 half bits;
    // 10 bytes give 10*20*1000 / 19200 = 10.4, rounded up to 11 ms.
    const long long halfBits = 2LL * (1 + a.dataBits + a.parityBits) + a.stopHalves;
    const long long num = static_cast<long long>(bytes) * halfBits * 1000;
    const long long den = 2LL * a.baud;
    return (num + den - 1) / den;
}

// Appends "s" for every count but 1: Plural(1, "byte") is "1 byte", Plural(0, "byte") is "0
// bytes".
std::string Plural(long long n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

} // namespace

// Compares every field, the assumption list included, so two lines that differ only in which
// assumptions they name count as different lines.
bool TraceLine::operator==(const TraceLine& o) const {
    return tMs == o.tMs && keypad == o.keypad && site == o.site && kind == o.kind && key == o.key &&
           slot == o.slot && row == o.row && mnemonic == o.mnemonic && port == o.port &&
           bytes == o.bytes && text == o.text && assume == o.assume;
}

// Gives the lowercase name used in printed traces for each kind of line.
const char* KindName(TraceLine::Kind kind) {
    switch (kind) {
    case Kind::Event:
        return "event";
    case Kind::Action:
        return "action";
    case Kind::Skip:
        return "skip";
    case Kind::State:
        return "state";
    case Kind::Note:
        return "note";
    }
    // Reached only for a value outside the enum's five members; such a line prints as a note.
    return "note";
}

// ---------------------------------------------------------------------------------------------

class Site {
  public:
    Site(std::vector<Configuration> configs, Assumptions assumptions);

    void Schedule(const Step& step);
    void AddPeer(const Peer& peer);
    std::optional<TimeMs> NextTime() const;
    void RunUntil(TimeMs t);
    bool StepOnce();

    // Shared with Simulator, which reads them directly: `now` is the virtual clock in ms, `trace`
    // grows only by appending, and `states` holds one KeypadState per site position, in the order
    // of the configurations.
    TimeMs now = 0;
    Assumptions as;
    std::vector<TraceLine> trace;
    std::vector<KeypadState> states;

  private:
    // Where a pending event came from; Resolve uses it to pick the slot or table that holds the
    // event's list, and Arrive treats Page and Toggle apart because their event depends on keypad
    // state.
    enum class Source {
        Press,
        Repeat,
        Long,
        Release,
        Page,
        Toggle,
        IoLow,
        IoHigh,
        Timer,
        Start,
        Virtual
    };
    // An event that has happened but may not have run yet: it can wait in a keypad's queue.
    // `event` and `resolved` let the lookup happen once, either on arrival or when the list
    // starts, depending on A13.
    struct Pending {
        Source source = Source::Press;
        int key = -1;   // 0-based: the key pressed, or the Virtual key
        int index = 0;  // line or timer, 0-based; for Virtual the sender's ID
        int event = -1; // resolved event, -1 before
        bool resolved = false;
        std::string text;
        Assume assume;
        // Together with originSerial, ties a continuous send to one particular hold of a key: the
        // serial is the key's serial at key down, so a later press of the same key does not count
        // as the same hold.
        int originKey = -1; // the key held, for a continuous send until key up
        unsigned originSerial = 0;
    };
    // What a runner is waiting on between happenings: AfterSend while bytes go out, BeforeSend
    // during the gap before the next repeat of a send, Waiting during a Delay action, Compare
    // while a compare waits for received bytes.
    enum class Phase { None, AfterSend, BeforeSend, Waiting, Compare };
    // One running action list. Runners are kept in m_runners and referred to by index; `next` is
    // the index of the current action in the event's list, and `alive` turns false once the list
    // finishes or is stopped.
    struct Runner {
        int site = 0;
        int event = 0;
        size_t next = 0;
        bool alive = true;
        // Raised each time the runner schedules a Resume or CompareTimeout; a happening carrying
        // an older token is ignored, so a wait that was cut short or rescheduled cannot wake the
        // runner a second time.
        unsigned token = 0;
        int originKey = -1;
        unsigned originSerial = 0;
        Phase phase = Phase::None;
        int sendNo = 0;
        int sendsTotal = 0; // -1: continuously
        bool stopContinuous = false;
        int comparePort = 0;
    };
    // Per keypad run-time state beside the shown KeypadState: the program read from its
    // configuration, the event queue and active runners, key holds, the bytes each port has
    // received, and the serial peers attached to it.
    struct Keypad {
        Program program;
        std::deque<Pending> queue;
        std::vector<int> active; // runners
        std::array<bool, kKeyCount> held{};
        // Raised on each key down and key up; a Long or Repeat happening carries the serial from
        // its key down and does nothing if the key has since been released or pressed again.
        std::array<unsigned, kKeyCount> serial{};
        std::array<bool, kKeyCount> longFired{};
        // Raised on each power on; Timer happenings carry it, so timers armed before a later power
        // on are dropped.
        unsigned powerSerial = 0;
        std::array<std::string, 3> received;
        // The last bytes sent on each port, kept so that a peer's trigger that is split across two
        // sends is still found; it holds at most the longest trigger on that port minus one byte.
        std::array<std::string, 3> sentTail;
        std::vector<Peer> peers;
    };
    // The kinds of happening the queue holds; Handle dispatches on them.
    enum class Type {
        Step,
        Resume,
        CompareTimeout,
        Long,
        Repeat,
        Timer,
        Loop,
        Arrive,
        StartNext,
        OwnLine
    };
    // One queued happening. The meaning of `a` and `b` depends on the type: for Resume and
    // CompareTimeout they are runner index and token, for Long and Repeat the key and its serial,
    // for Timer the timer and power serial, for Loop the target ID and key, for Arrive and OwnLine
    // the port or line and level.
    struct Happening {
        TimeMs t = 0;
        std::uint64_t seq = 0;
        Type type = Type::Step;
        int site = 0;
        int a = 0;
        unsigned b = 0;
        std::string bytes;
    };
    // Used by std::priority_queue, whose top is the greatest element, so "greater" puts the
    // earliest time on top and, at equal times, the happening scheduled first.
    struct Later {
        bool operator()(const Happening& x, const Happening& y) const {
            return std::tie(x.t, x.seq) > std::tie(y.t, y.seq);
        }
    };

    void Push(TimeMs t, Type type, int site, int a = 0, unsigned b = 0, std::string bytes = {});
    void Handle(Happening& h);
    void HandleStep(const Step& step);
    std::vector<int> Targets(int keypadId, bool allWhenNone, Assume* assume);

    TraceLine& Line(Kind kind, int site, std::string text, Assume assume = {});
    TraceLine& ActionLine(Kind kind, const Runner& r, const ProgramAction& a, std::string text,
                          Assume assume = {});

    void PowerOn(int site);
    void KeyDown(int site, int key);
    void KeyUp(int site, int key);
    void InputLevel(int site, int line, int level);
    void Receive(int site, int port, const std::string& bytes);
    void LineChanged(int site, int line, int before, Assume assume);
    void LineEvent(int site, int line, int level, Assume assume);
    int LevelOf(int site, int line) const;

    void Arrive(int site, Pending ev);
    bool Resolve(int site, Pending& ev);
    void Start(int site, Pending ev);
    void Advance(int runner);
    void Finish(int runner);
    void Stop(int runner, const std::string& why, Assume assume);
    bool ContinuousGoesOn(const Runner& r) const;
    void WakeStoppedSender(int runner);
    void Send(int runner);
    void CompareDone(int runner, bool matched);
    bool Matches(const Runner& r, const ProgramAction& a) const;
    void RunAction(int runner, bool& wait);
    void SetLed(int site, const Runner& r, const ProgramAction& a, int key, bool on);
    void UpdateBusy(int site);

    // Runners are only ever appended, so an index held in a happening or in `active` stays valid
    // for the whole run; finished runners stay with `alive` false.
    std::vector<Keypad> m_keypads;
    std::vector<Runner> m_runners;
    std::vector<Step> m_steps;
    std::priority_queue<Happening, std::vector<Happening>, Later> m_queue;
    std::uint64_t m_seq = 0;
    // Set once one of the run limits is hit; from then on NextTime reports nothing and StepOnce
    // and RunUntil handle nothing more.
    bool m_stopped = false;
};

// Each configuration becomes one site position, in the given order; the position, not the ID, is
// what the rest of the class indexes by, since two configurations may share an ID.
Site::Site(std::vector<Configuration> configs, Assumptions assumptions) : as(assumptions) {
    for (const Configuration& c : configs) {
        Keypad k;
        k.program = MakeProgram(c);
        m_keypads.push_back(std::move(k));
        KeypadState s;
        s.id = c.idNumber;
        states.push_back(s);
    }
}

// Clamps the time to the clock, so a happening is never scheduled in the past, and numbers it with
// a sequence that grows by one each time, which keeps equal times in the order they were pushed.
void Site::Push(TimeMs t, Type type, int site, int a, unsigned b, std::string bytes) {
    Happening h;
    h.t = std::max(t, now);
    h.seq = m_seq++;
    h.type = type;
    h.site = site;
    h.a = a;
    h.b = b;
    h.bytes = std::move(bytes);
    m_queue.push(std::move(h));
}

// The step itself is kept in m_steps and the happening carries only its index in `a`; site 0 is a
// placeholder here, as HandleStep finds the target keypads itself.
void Site::Schedule(const Step& step) {
    m_steps.push_back(step);
    Push(step.atMs, Type::Step, 0, static_cast<int>(m_steps.size() - 1));
}

// Attaches a copy of the peer to each keypad with its ID. With ID -1 a site of more than one
// keypad gives no target, so the peer is attached nowhere; the A20 the lookup may add is not used.
void Site::AddPeer(const Peer& peer) {
    Assume assume;
    for (int s : Targets(peer.keypad, false, &assume)) {
        m_keypads[static_cast<size_t>(s)].peers.push_back(peer);
    }
}

// Reports nothing once the run has stopped, even when happenings are still queued.
std::optional<TimeMs> Site::NextTime() const {
    if (m_queue.empty() || m_stopped) {
        return std::nullopt;
    }
    return m_queue.top().t;
}

// Handles whole instants one at a time until the next one is later than `t`; the clock then moves
// to `t`, but never backwards when `t` is already past.
void Site::RunUntil(TimeMs t) {
    while (!m_stopped && !m_queue.empty() && m_queue.top().t <= t) {
        StepOnce();
    }
    now = std::max(now, t);
}

// Takes the earliest time and handles every happening due at it, including those pushed during
// this same loop, since Push clamps them to `now`. A chain of happenings that keep scheduling each
// other at one instant is what kInstantLimit cuts off.
bool Site::StepOnce() {
    if (m_stopped || m_queue.empty()) {
        return false;
    }
    const TimeMs t = m_queue.top().t;
    now = t;
    int handled = 0;
    while (!m_stopped && !m_queue.empty() && m_queue.top().t == t) {
        Happening h = m_queue.top();
        m_queue.pop();
        Handle(h);
        if (++handled > kInstantLimit && !m_stopped) {
            m_stopped = true;
            Line(Kind::Note, -1,
                 "the run stops: more than " + std::to_string(kInstantLimit) +
                     " happenings at one instant, the clock would not move on");
        }
        // Checked after each happening, so the trace may exceed the limit by the lines of the
        // happening that crossed it, plus this note.
        if (trace.size() >= kTraceLimit && !m_stopped) {
            m_stopped = true;
            TraceLine line;
            line.tMs = now;
            line.kind = Kind::Note;
            line.text =
                "the run stops: the trace reached " + std::to_string(kTraceLimit) + " lines";
            trace.push_back(line);
        }
    }
    return true;
}

// Appends a line stamped with the current clock; a site of -1 marks a line that belongs to no
// keypad and gets keypad ID 0. The assumption ids are sorted and made unique here, so callers may
// list them in any order.
TraceLine& Site::Line(Kind kind, int site, std::string text, Assume assume) {
    TraceLine line;
    line.tMs = now;
    line.site = site;
    line.keypad = site >= 0 ? states[static_cast<size_t>(site)].id : 0;
    line.kind = kind;
    line.text = std::move(text);
    line.assume = Sorted(std::move(assume));
    trace.push_back(std::move(line));
    return trace.back();
}

// Fills the key (made 1-based), slot and row of the runner's event and action into a new line; the
// port and bytes are left for the caller to set.
TraceLine& Site::ActionLine(Kind kind, const Runner& r, const ProgramAction& a, std::string text,
                            Assume assume) {
    const ProgramEvent& e =
        m_keypads[static_cast<size_t>(r.site)].program.events[static_cast<size_t>(r.event)];
    TraceLine& line = Line(kind, r.site, std::move(text), std::move(assume));
    line.key = e.key + 1;
    line.slot = e.slot;
    line.row = a.row;
    line.mnemonic = a.mnemonic;
    return line;
}

// Turns a step's or peer's keypad ID into site positions. ID -1 means every keypad when
// allWhenNone is set (power on), else only the sole keypad of a one-keypad site. A real ID can
// match several positions; then A20 is added to `assume`.
std::vector<int> Site::Targets(int keypadId, bool allWhenNone, Assume* assume) {
    std::vector<int> sites;
    if (keypadId < 0) {
        if (allWhenNone || m_keypads.size() == 1) {
            for (size_t s = 0; s < m_keypads.size(); ++s) {
                sites.push_back(static_cast<int>(s));
            }
        }
        return sites;
    }
    for (size_t s = 0; s < m_keypads.size(); ++s) {
        if (states[s].id == keypadId) {
            sites.push_back(static_cast<int>(s));
        }
    }
    if (sites.size() > 1 && assume) {
        assume->push_back("A20");
    }
    return sites;
}

// Every happening is checked against the current state before it acts: stale tokens, serials or
// power serials make it do nothing, which is how releases, power cycles and finished compares
// cancel what was scheduled before them.
void Site::Handle(Happening& h) {
    switch (h.type) {
    case Type::Step:
        HandleStep(m_steps[static_cast<size_t>(h.a)]);
        break;
    case Type::Resume: {
        Runner& r = m_runners[static_cast<size_t>(h.a)];
        // A runner that finished, or whose wait was rescheduled since this happening was pushed,
        // ignores it.
        if (!r.alive || r.token != h.b) {
            break;
        }
        // A send has gone out. With sendsTotal 3, sendNo becomes 1 after the first send and 3
        // after the third, so exactly three sends go out; a continuous send (-1) asks
        // ContinuousGoesOn instead.
        if (r.phase == Phase::AfterSend) {
            const ProgramAction& a = m_keypads[static_cast<size_t>(r.site)]
                                         .program.events[static_cast<size_t>(r.event)]
                                         .actions[r.next];
            ++r.sendNo;
            const bool more = r.sendsTotal < 0 ? ContinuousGoesOn(r) : r.sendNo < r.sendsTotal;
            if (more) {
                // The gap between repeats is the record's delay in A4 units: delay 5 at 100 ms per
                // unit waits 500 ms before the next send.
                TimeMs gap = static_cast<TimeMs>(a.delay) * as.delayUnitMs;
                if (gap <= 0 && r.sendsTotal < 0) {
                    gap = 1; // a continuous send of nothing still moves the clock on
                }
                r.phase = Phase::BeforeSend;
                if (gap > 0) {
                    Push(now + gap, Type::Resume, r.site, h.a, ++r.token);
                    break;
                }
                Send(h.a);
                break;
            }
        } else if (r.phase == Phase::BeforeSend) {
            if (r.sendsTotal >= 0 || ContinuousGoesOn(r)) {
                Send(h.a);
                break;
            }
        }
        // Reached when a send action is over, a continuous send has ended, or a Delay action's
        // wait has passed: the runner moves to its next action.
        r.phase = Phase::None;
        r.sendNo = 0;
        ++r.next;
        Advance(h.a);
        break;
    }
    case Type::CompareTimeout: {
        Runner& r = m_runners[static_cast<size_t>(h.a)];
        // Only a compare still waiting with the same token times out; a match in the meantime
        // raised the token.
        if (r.alive && r.token == h.b && r.phase == Phase::Compare) {
            CompareDone(h.a, false);
        }
        break;
    }
    case Type::Long: {
        Keypad& k = m_keypads[static_cast<size_t>(h.site)];
        // Fires only if the same hold that scheduled it is still on and the keypad is powered;
        // longFired lets KeyUp know the threshold was reached, which matters when a long press
        // suppresses the plain press (A2).
        if (states[static_cast<size_t>(h.site)].powered && k.held[h.a] && k.serial[h.a] == h.b) {
            k.longFired[h.a] = true;
            Pending ev;
            ev.source = Source::Long;
            ev.key = h.a;
            ev.text = "Long";
            ev.assume = {"A2"};
            ev.originKey = h.a;
            ev.originSerial = h.b;
            Arrive(h.site, ev);
        }
        break;
    }
    case Type::Repeat: {
        Keypad& k = m_keypads[static_cast<size_t>(h.site)];
        if (states[static_cast<size_t>(h.site)].powered && k.held[h.a] && k.serial[h.a] == h.b) {
            Pending ev;
            ev.source = Source::Repeat;
            ev.key = h.a;
            ev.text = "Press (repeat)";
            ev.assume = {"A3"};
            ev.originKey = h.a;
            ev.originSerial = h.b;
            Arrive(h.site, ev);
            // Schedules the next repeat a whole repeat period later, with the same serial; a
            // repeat digit of 2 gives Press events every 2000 ms for as long as that hold lasts.
            Push(now + 1000LL * k.program.repeatDigit[h.a], Type::Repeat, h.site, h.a, h.b);
        }
        break;
    }
    case Type::Timer: {
        Keypad& k = m_keypads[static_cast<size_t>(h.site)];
        // A timer armed before the latest power on carries an older power serial and does nothing;
        // a keypad that is off takes no timer.
        if (!states[static_cast<size_t>(h.site)].powered || k.powerSerial != h.b) {
            break;
        }
        const ProgramEvent& e = k.program.events[static_cast<size_t>(k.program.timers[h.a])];
        Pending ev;
        ev.source = Source::Timer;
        ev.index = h.a;
        ev.text =
            "Time (timer " + std::to_string(h.a + 1) + ", " + Plural(e.minutes, "minute") + ")";
        ev.assume = {"A12"};
        Arrive(h.site, ev);
        // Without periodic timers (A12) each timer fires once per power on, counted from the power
        // on.
        if (as.timersPeriodic) {
            Push(now + e.minutes * 60000LL, Type::Timer, h.site, h.a, h.b);
        }
        break;
    }
    // A Loop action's key handed to other keypads after the loop delay: `a` holds the target ID
    // and `b` the 1-based key, whose Virtual slot gives the event to run there.
    case Type::Loop: {
        const int from = h.site;
        const int id = h.a;
        const int key = static_cast<int>(h.b);
        Assume assume{"A8", "A9"};
        if (id == 0) {
            assume.push_back("A20");
        }
        // A loop aimed at the sender's own ID runs nothing, even when another keypad of the site
        // shares that ID.
        if (id == states[static_cast<size_t>(from)].id) {
            Line(Kind::Note, from,
                 "loop to key " + std::to_string(key) + " of ID " + std::to_string(id) +
                     ", the keypad's own ID: nothing runs",
                 assume);
            break;
        }
        const std::vector<int> targets = Targets(id, false, &assume);
        if (targets.empty()) {
            Line(Kind::Note, from,
                 "loop to ID " + std::to_string(id) +
                     ": no keypad of the site has it; nothing "
                     "runs",
                 assume);
            break;
        }
        for (int s : targets) {
            Keypad& k = m_keypads[static_cast<size_t>(s)];
            // A key number outside 1..kKeyCount finds no event and is reported as having no
            // Virtual event.
            const int event =
                key >= 1 && key <= kKeyCount ? k.program.bySlot[key - 1][kSlotVirtual] : -1;
            if (event < 0) {
                Line(Kind::Note, s,
                     "loop from ID " + std::to_string(states[static_cast<size_t>(from)].id) +
                         ": key " + std::to_string(key) + " has no Virtual event; nothing runs",
                     assume);
                continue;
            }
            if (!states[static_cast<size_t>(s)].powered) {
                Line(Kind::Note, s, "loop arrives while the keypad is off", assume);
                continue;
            }
            if (k.program.model == 2) {
                // The upload sends model 2 no ID frame: the project's ID is all the model has.
                Line(Kind::Note, s,
                     "this model is sent no ID: whether it takes a loop to ID " +
                         std::to_string(id) + " is not known",
                     assume);
            }
            Pending ev;
            ev.source = Source::Virtual;
            ev.key = key - 1;
            ev.index = states[static_cast<size_t>(from)].id;
            ev.text = "Virtual (loop from ID " + std::to_string(ev.index) + ")";
            ev.assume = assume;
            Arrive(s, ev);
        }
        break;
    }
    case Type::Arrive:
        Receive(h.site, h.a, h.bytes);
        break;
    case Type::OwnLine:
        if (states[static_cast<size_t>(h.site)].powered) {
            LineEvent(h.site, h.a, static_cast<int>(h.b), {"A17"});
        }
        break;
    // Starts the first queued event only if nothing is running; if a list started in the meantime,
    // that list's Finish pushes another StartNext later.
    case Type::StartNext: {
        Keypad& k = m_keypads[static_cast<size_t>(h.site)];
        if (k.active.empty() && !k.queue.empty()) {
            Pending ev = std::move(k.queue.front());
            k.queue.pop_front();
            Start(h.site, std::move(ev));
            UpdateBusy(h.site);
        }
        break;
    }
    }
}

// Applies one scenario step to each keypad it names. A step that matches no keypad is still
// traced, with the step's keypad ID in the line so the note shows which ID was meant.
void Site::HandleStep(const Step& step) {
    Assume assume;
    const std::vector<int> sites = Targets(step.keypad, step.what == Step::Do::PowerOn, &assume);
    if (sites.empty()) {
        TraceLine& line =
            Line(Kind::Note, -1,
                 step.keypad < 0 ? "the step names no keypad of this site"
                                 : "no keypad of the site has ID " + std::to_string(step.keypad));
        line.keypad = step.keypad;
        return;
    }
    for (int s : sites) {
        // Targets only fills `assume` when several keypads share the ID, so this note appears once
        // per target in exactly that case; power on to all keypads is expected and gets no note.
        if (assume.size() && step.what != Step::Do::PowerOn) {
            Line(Kind::Note, s, "two keypads have this ID: both take the step", assume);
        }
        // A keypad that is off ignores presses, releases and received bytes; an I/O level is still
        // taken, since InputLevel stores it for when the keypad powers on.
        if (step.what != Step::Do::PowerOn && step.what != Step::Do::Io &&
            !states[static_cast<size_t>(s)].powered) {
            Line(Kind::Note, s, "the keypad is off: the step does nothing");
            continue;
        }
        switch (step.what) {
        case Step::Do::PowerOn:
            PowerOn(s);
            break;
        case Step::Do::Press:
            KeyDown(s, step.key - 1);
            break;
        case Step::Do::Release:
            KeyUp(s, step.key - 1);
            break;
        case Step::Do::Io:
            InputLevel(s, step.line - 1, step.level);
            break;
        case Step::Do::Receive:
            if (step.port < 1 || step.port > 3) {
                Line(Kind::Note, s, "no port " + std::to_string(step.port));
                break;
            }
            Receive(s, step.port, step.bytes);
            break;
        }
    }
}

// Busy means a list is running or waiting in the queue; it is recomputed after every change to
// either.
void Site::UpdateBusy(int site) {
    const Keypad& k = m_keypads[static_cast<size_t>(site)];
    states[static_cast<size_t>(site)].busy = !k.active.empty() || !k.queue.empty();
}

// ---------------------------------------------------------------------------------------------
// Outside

void Site::PowerOn(int site) {
    // Power on works both as a first start and as a restart: a powered keypad first loses its
    // running and queued lists, so their pending resumes find dead runners and do nothing.
    Keypad& k = m_keypads[static_cast<size_t>(site)];
    KeypadState& st = states[static_cast<size_t>(site)];
    if (st.powered) {
        for (int r : k.active) {
            m_runners[static_cast<size_t>(r)].alive = false;
        }
        if (!k.active.empty() || !k.queue.empty()) {
            Line(Kind::Note, site, "power on again: the running and queued lists are dropped");
        }
        k.active.clear();
        k.queue.clear();
    }
    // Raising the power serial makes timers armed before this power on ignore their happenings.
    ++k.powerSerial;
    const int id = st.id;
    const std::array<int, 3> inputs = st.inputLevel;
    // Everything the keypad shows goes back to its defaults; only the ID and the levels the
    // outside drives on the I/O lines survive, since neither belongs to the keypad's own state.
    st = KeypadState{};
    st.id = id;
    st.inputLevel = inputs;
    st.powered = true;
    for (int key = 0; key < kKeyCount; ++key) {
        // Each toggle key starts at step 1; keys without toggle events keep step 0, meaning none.
        st.toggleStep[key] = k.program.toggleSteps[key] > 0 ? 1 : 0;
        k.longFired[key] = false;
    }
    k.received = {};
    k.sentTail = {};
    Line(Kind::State, site, "power on: LEDs off, relays off, I/O lines inputs, pages at 1",
         {"A10", "A15"});
    for (int t = 0; t < 4; ++t) {
        const int event = k.program.timers[t];
        if (event < 0) {
            continue;
        }
        const ProgramEvent& e = k.program.events[static_cast<size_t>(event)];
        if (e.minutes <= 0) {
            TraceLine& line = Line(Kind::Note, site,
                                   "timer " + std::to_string(t + 1) +
                                       " has 0 minutes: it never "
                                       "runs",
                                   {"A12"});
            line.key = e.key + 1;
            line.slot = e.slot;
            continue;
        }
        // A timer of 10 minutes fires 600000 ms after this power on.
        Push(now + e.minutes * 60000LL, Type::Timer, site, t, k.powerSerial);
    }
    // The start-up event goes through Arrive like any other, so it takes part in queueing and
    // overlap (A1) with whatever else happens at this instant.
    if (k.program.start >= 0) {
        Pending ev;
        ev.source = Source::Start;
        ev.text = "Start-up";
        ev.assume = {"A14", "A15"};
        Arrive(site, ev);
    }
}

// Only the model's normal keys can be pressed; a key already down is refused, so each hold has
// exactly one key down and one key up.
void Site::KeyDown(int site, int key) {
    Keypad& k = m_keypads[static_cast<size_t>(site)];
    if (key < 0 || key >= k.program.normalKeys) {
        Line(Kind::Note, site, "key " + std::to_string(key + 1) + " is no button of this model");
        return;
    }
    if (k.held[key]) {
        Line(Kind::Note, site, "key " + std::to_string(key + 1) + " is already down").key = key + 1;
        return;
    }
    k.held[key] = true;
    // The new serial identifies this hold; the Long and Repeat happenings below carry it.
    const unsigned serial = ++k.serial[key];
    k.longFired[key] = false;
    const Program& p = k.program;
    const bool hasPress = p.bySlot[key][kSlotPress] >= 0;
    const bool hasLong = p.bySlot[key][kSlotLong] >= 0;
    Pending ev;
    ev.key = key;
    ev.originKey = key;
    ev.originSerial = serial;
    // A key with any Press, Long or Release event is treated as a normal key, and its page or
    // toggle tables are not used.
    if (hasPress || hasLong || p.bySlot[key][kSlotRelease] >= 0) {
        // Press runs at key down unless the key also has a Long event and A2 says a long press
        // suppresses the press; then KeyUp decides whether a Press happens.
        if (hasPress && !(hasLong && as.longSuppressesPress)) {
            ev.source = Source::Press;
            ev.text = "Press";
            if (hasLong) {
                ev.assume = {"A2"};
            }
            Arrive(site, ev);
        }
        if (hasLong) {
            Push(now + as.longPressMs, Type::Long, site, key, serial);
        }
        if (hasPress && p.repeatDigit[key] > 0) {
            // With a repeat digit of 3 the first repeat comes 3000 ms after key down, or at key
            // down itself when A3 says so, adding a repeat at the same instant as the press.
            Push(now + (as.repeatAtOnce ? 0 : 1000LL * p.repeatDigit[key]), Type::Repeat, site, key,
                 serial);
        }
    } else if (p.pageClass[key] > 0) {
        ev.source = Source::Page;
        ev.assume = {"A10", "A13"};
        Arrive(site, ev);
    } else if (p.toggleSteps[key] > 0) {
        ev.source = Source::Toggle;
        ev.assume = {"A11", "A13"};
        Arrive(site, ev);
    } else {
        Line(Kind::Note, site, "key " + std::to_string(key + 1) + " has no event").key = key + 1;
    }
}

// Key up ends the hold: it raises the serial, wakes continuous sends that this key held, and
// raises a delayed Press and the Release event where they exist.
void Site::KeyUp(int site, int key) {
    Keypad& k = m_keypads[static_cast<size_t>(site)];
    if (key < 0 || key >= k.program.normalKeys) {
        Line(Kind::Note, site, "key " + std::to_string(key + 1) + " is no button of this model");
        return;
    }
    if (!k.held[key]) {
        Line(Kind::Note, site, "key " + std::to_string(key + 1) + " is not down").key = key + 1;
        return;
    }
    k.held[key] = false;
    ++k.serial[key]; // ends its long press and repeats
    // A continuous send waiting for its next repeat stops now rather than at its next due time,
    // under A5's key-up rule.
    for (int r : k.active) {
        if (m_runners[static_cast<size_t>(r)].originKey == key) {
            WakeStoppedSender(r);
        }
    }
    const Program& p = k.program;
    Pending ev;
    ev.key = key;
    // The press held back at key down (A2 suppress) happens now, but only if the long-press
    // threshold was not reached during this hold.
    if (p.bySlot[key][kSlotLong] >= 0 && as.longSuppressesPress && !k.longFired[key] &&
        p.bySlot[key][kSlotPress] >= 0) {
        ev.source = Source::Press;
        ev.text = "Press (released before the long-press threshold)";
        ev.assume = {"A2"};
        Arrive(site, ev);
    }
    if (p.bySlot[key][kSlotRelease] >= 0) {
        ev.source = Source::Release;
        ev.text = "Release";
        ev.assume = {};
        Arrive(site, ev);
    }
}

// What a line reads: an output reads the level the keypad drives, an input the level the outside
// drives.
int Site::LevelOf(int site, int line) const {
    const KeypadState& st = states[static_cast<size_t>(site)];
    switch (st.io[line]) {
    case KeypadState::Io::Input:
        return st.inputLevel[line];
    case KeypadState::Io::Low:
        return 0;
    case KeypadState::Io::High:
        return 1;
    }
    return 1;
}

void Site::InputLevel(int site, int line, int level) {
    if (line < 0 || line > 2 || (level != 0 && level != 1)) {
        Line(Kind::Note, site,
             "no I/O line " + std::to_string(line + 1) + " or level " + std::to_string(level));
        return;
    }
    KeypadState& st = states[static_cast<size_t>(site)];
    // Read before the store, so a change is seen only when the line is an input: on an output the
    // level read stays the driven one.
    const int before = LevelOf(site, line);
    st.inputLevel[line] = level;
    if (st.io[line] != KeypadState::Io::Input) {
        Line(Kind::Note, site,
             "I/O line " + std::to_string(line + 1) + " is an output: the level driven on it " +
                 "from outside is not read");
        return;
    }
    if (!st.powered) {
        return;
    }
    LineChanged(site, line, before, {"A17"});
}

// Only a change of the level read raises an event: setting an input to the level it already has
// does nothing.
void Site::LineChanged(int site, int line, int before, Assume assume) {
    const int after = LevelOf(site, line);
    if (after != before) {
        LineEvent(site, line, after, std::move(assume));
    }
}

void Site::LineEvent(int site, int line, int after, Assume assume) {
    const Program& p = m_keypads[static_cast<size_t>(site)].program;
    if (!HasIoInputs(p.model)) {
        Line(Kind::Note, site,
             "I/O line " + std::to_string(line + 1) + (after ? " rises" : " falls") +
                 ": this model has no I/O events");
        return;
    }
    // A falling line looks in ioLow and a rising one in ioHigh; with no event there the edge
    // passes silently.
    if ((after == 0 ? p.ioLow : p.ioHigh)[line] < 0) {
        return;
    }
    Pending ev;
    ev.source = after == 0 ? Source::IoLow : Source::IoHigh;
    ev.index = line;
    ev.text = std::string(after == 0 ? "IOL (line " : "IOH (line ") + std::to_string(line + 1) +
              (after == 0 ? " falls)" : " rises)");
    ev.assume = std::move(assume);
    Arrive(site, ev);
}

// Appends the bytes to the port's buffer, keeping only the last kReceiveKeep: 4000 kept bytes plus
// 200 new ones make 4200, and the first 104 are dropped.
void Site::Receive(int site, int port, const std::string& bytes) {
    Keypad& k = m_keypads[static_cast<size_t>(site)];
    std::string& buffer = k.received[static_cast<size_t>(port - 1)];
    buffer += bytes;
    if (buffer.size() > kReceiveKeep) {
        buffer.erase(0, buffer.size() - kReceiveKeep);
    }
    TraceLine& line = Line(Kind::State, site,
                           "port " + std::to_string(port) + " received " +
                               Plural(static_cast<long long>(bytes.size()), "byte"));
    line.port = port;
    line.bytes = bytes;
    // A compare waiting on the port looks again; active is copied, a match may finish a list.
    const std::vector<int> active = k.active;
    for (int r : active) {
        Runner& runner = m_runners[static_cast<size_t>(r)];
        if (runner.alive && runner.phase == Phase::Compare && runner.comparePort == port) {
            const ProgramAction& a =
                k.program.events[static_cast<size_t>(runner.event)].actions[runner.next];
            if (Matches(runner, a)) {
                CompareDone(r, true);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Events and their lists

bool Site::Resolve(int site, Pending& ev) {
    // Looks up the event once; a second call returns the first answer, so a toggle step is
    // advanced only once even though Arrive and Start may both call here.
    if (ev.resolved) {
        return ev.event >= 0;
    }
    ev.resolved = true;
    Keypad& k = m_keypads[static_cast<size_t>(site)];
    KeypadState& st = states[static_cast<size_t>(site)];
    const Program& p = k.program;
    switch (ev.source) {
    case Source::Press:
    case Source::Repeat:
        ev.event = p.bySlot[ev.key][kSlotPress];
        break;
    case Source::Long:
        ev.event = p.bySlot[ev.key][kSlotLong];
        break;
    case Source::Release:
        ev.event = p.bySlot[ev.key][kSlotRelease];
        break;
    case Source::Virtual:
        ev.event = p.bySlot[ev.key][kSlotVirtual];
        break;
    // Reads the current number of the key's page class at resolve time; the number indexes
    // pageByNumber from 1, so index 0 is unused.
    case Source::Page: {
        const int cls = p.pageClass[ev.key];
        const int number = st.page[cls - 1];
        ev.event = number >= 1 && number <= 4 ? p.pageByNumber[ev.key][number] : -1;
        ev.text = "Page (class " + std::to_string(cls) + ", number " + std::to_string(number) + ")";
        if (ev.event < 0) {
            Line(Kind::Note, site,
                 "key " + std::to_string(ev.key + 1) + " has no page event for number " +
                     std::to_string(number) + " of class " + std::to_string(cls),
                 ev.assume)
                .key = ev.key + 1;
        }
        break;
    }
    // Advances the toggle as the event is resolved. With 3 steps and step 3 current, following is
    // 3 % 3 + 1 = 1; the list run is step 3, or step 1 when A11 says the toggle advances first.
    case Source::Toggle: {
        const int steps = p.toggleSteps[ev.key];
        const int current = std::clamp(st.toggleStep[ev.key], 1, steps);
        const int following = current % steps + 1;
        const int run = as.toggleAdvanceThenRun ? following : current;
        st.toggleStep[ev.key] = following;
        ev.event = p.toggleByNumber[ev.key][run];
        ev.text = "Toggle (step " + std::to_string(run) + " of " + std::to_string(steps) + ")";
        TraceLine& line = Line(Kind::State, site,
                               "toggle key " + std::to_string(ev.key + 1) + ": next step " +
                                   std::to_string(st.toggleStep[ev.key]),
                               {"A11"});
        line.key = ev.key + 1;
        if (ev.event < 0) {
            Line(Kind::Note, site,
                 "key " + std::to_string(ev.key + 1) + " has no toggle event for step " +
                     std::to_string(run),
                 ev.assume)
                .key = ev.key + 1;
        }
        break;
    }
    case Source::IoLow:
        ev.event = p.ioLow[ev.index];
        break;
    case Source::IoHigh:
        ev.event = p.ioHigh[ev.index];
        break;
    case Source::Timer:
        ev.event = p.timers[ev.index];
        break;
    case Source::Start:
        ev.event = p.start;
        break;
    }
    return ev.event >= 0;
}

// Decides what a new event does while other lists run (A1). An event whose lookup finds no list is
// dropped here unless it is a page or toggle event whose lookup A13 delays to the start of its
// list.
void Site::Arrive(int site, Pending ev) {
    Keypad& k = m_keypads[static_cast<size_t>(site)];
    // Under A5's until-next-event rule, any new event on this keypad ends the continuous sends of
    // running lists, even one that finds no list.
    if (as.continuous == Assumptions::Continuous::UntilNextEvent) {
        for (int r : k.active) {
            m_runners[static_cast<size_t>(r)].stopContinuous = true;
            WakeStoppedSender(r);
        }
    }
    const bool statefulSource = ev.source == Source::Page || ev.source == Source::Toggle;
    if (!statefulSource || as.stateRead == Assumptions::StateRead::KeyDown) {
        if (!Resolve(site, ev)) {
            return;
        }
    }
    switch (as.overlap) {
    case Assumptions::Overlap::Queue:
        // Under Queue, an event waits if anything runs or is already waiting, so queued events
        // start in their order of arrival.
        if (!k.active.empty() || !k.queue.empty()) {
            ev.assume.push_back("A1");
            const std::string what =
                ev.text.empty() ? "the event of key " + std::to_string(ev.key + 1) : ev.text;
            TraceLine& line = Line(Kind::Note, site, what + " waits: another list runs", {"A1"});
            if (ev.key >= 0) {
                line.key = ev.key + 1;
            }
            k.queue.push_back(std::move(ev));
            UpdateBusy(site);
            return;
        }
        break;
    case Assumptions::Overlap::Parallel:
        if (!k.active.empty()) {
            ev.assume.push_back("A1");
        }
        break;
    // Stop removes the runner from `active`, so the loop walks a copy.
    case Assumptions::Overlap::Preempt:
        if (!k.active.empty()) {
            ev.assume.push_back("A1");
            const std::vector<int> active = k.active;
            for (int r : active) {
                Stop(r, "stopped by a new event", {"A1"});
            }
        }
        break;
    }
    Start(site, std::move(ev));
    UpdateBusy(site);
}

// Runs an event's list from its first action. Runners are appended and never removed, so `id` is
// both the runner's index and its handle in `active` and in happenings.
void Site::Start(int site, Pending ev) {
    // A late-resolved page or toggle event may find no list; if nothing else runs, the queue is
    // told to go on, since no Finish will do so.
    if (!Resolve(site, ev)) {
        if (m_keypads[static_cast<size_t>(site)].active.empty()) {
            Push(now, Type::StartNext, site);
        }
        return;
    }
    Keypad& k = m_keypads[static_cast<size_t>(site)];
    const ProgramEvent& e = k.program.events[static_cast<size_t>(ev.event)];
    TraceLine& line = Line(Kind::Event, site, ev.text, ev.assume);
    line.key = e.key + 1;
    line.slot = e.slot;
    // Rows that the frame did not carry are listed before any action runs, so the trace shows the
    // list is shorter than the configuration's.
    if (!e.missingRows.empty()) {
        std::string rows;
        for (int row : e.missingRows) {
            rows += (rows.empty() ? "" : ", ") + std::to_string(row);
        }
        TraceLine& note = Line(Kind::Note, site,
                               std::string(e.missingRows.size() == 1 ? "row " : "rows ") + rows +
                                   " never reached the keypad: not in the event's frame");
        note.key = e.key + 1;
        note.slot = e.slot;
    }
    Runner r;
    r.site = site;
    r.event = ev.event;
    r.originKey = ev.originKey;
    r.originSerial = ev.originSerial;
    m_runners.push_back(r);
    const int id = static_cast<int>(m_runners.size() - 1);
    k.active.push_back(id);
    Advance(id);
}

// Ends a runner and removes it from `active`; the queue goes on through a StartNext happening of
// this same instant rather than a direct call.
void Site::Finish(int runner) {
    Runner& r = m_runners[static_cast<size_t>(runner)];
    r.alive = false;
    Keypad& k = m_keypads[static_cast<size_t>(r.site)];
    const auto at = std::find(k.active.begin(), k.active.end(), runner);
    if (at != k.active.end()) {
        k.active.erase(at);
    }
    if (k.active.empty() && !k.queue.empty()) {
        // Not started from here: a long queue of quick lists would nest one call per list.
        Push(now, Type::StartNext, r.site);
    }
    UpdateBusy(r.site);
}

// Stops a runner and reports the rows that will not run. With `next` 2 and a Delay under way, the
// first row not to run is the action at index 3; an action that has not begun counts itself.
void Site::Stop(int runner, const std::string& why, Assume assume) {
    Runner& r = m_runners[static_cast<size_t>(runner)];
    const ProgramEvent& e =
        m_keypads[static_cast<size_t>(r.site)].program.events[static_cast<size_t>(r.event)];
    // An action under way (a wait, a send, a compare) is cut short; the rows after it never run.
    const size_t first = r.next + (r.phase != Phase::None ? 1 : 0);
    if (first < e.actions.size()) {
        const ProgramAction& a = e.actions[first];
        const int last = e.actions.back().row;
        ActionLine(Kind::Skip, r, a,
                   (a.row == last ? "row " + std::to_string(a.row) + " does not run: "
                                  : "rows " + std::to_string(a.row) + " to " +
                                        std::to_string(last) + " do not run: ") +
                       why,
                   std::move(assume));
    }
    // Moving `next` past the end keeps anything that still looks at the runner from reading an
    // action.
    r.next = e.actions.size();
    Finish(runner);
}

// A continuous send waiting for its next string stops at once when its end comes: the list goes
// on now, not at the time the next string was due.
void Site::WakeStoppedSender(int runner) {
    // Only a continuous send in its gap that no longer goes on is woken; the new token makes the
    // Resume already queued for the end of the gap stale.
    Runner& r = m_runners[static_cast<size_t>(runner)];
    if (r.alive && r.phase == Phase::BeforeSend && r.sendsTotal < 0 && !ContinuousGoesOn(r)) {
        Push(now, Type::Resume, r.site, runner, ++r.token);
    }
}

// Whether a continuous send repeats: under until-next-event it goes on until Arrive sets
// stopContinuous; under until-key-up it goes on while its key stays held in the same hold.
bool Site::ContinuousGoesOn(const Runner& r) const {
    if (as.continuous == Assumptions::Continuous::UntilNextEvent) {
        return !r.stopContinuous;
    }
    if (r.originKey < 0) {
        return true; // no key holds it: until the end of the run
    }
    const Keypad& k = m_keypads[static_cast<size_t>(r.site)];
    // A release and a new press of the same key give a different serial, so the new hold does not
    // revive the send.
    return k.held[r.originKey] && k.serial[r.originKey] == r.originSerial;
}

// Runs actions one after another at the current instant until one waits or the list ends; a
// waiting action resumes the list later through a Resume happening or a compare result.
void Site::Advance(int runner) {
    while (true) {
        Runner& r = m_runners[static_cast<size_t>(runner)];
        if (!r.alive) {
            return;
        }
        const ProgramEvent& e =
            m_keypads[static_cast<size_t>(r.site)].program.events[static_cast<size_t>(r.event)];
        if (r.next >= e.actions.size()) {
            Finish(runner);
            return;
        }
        bool wait = false;
        RunAction(runner, wait);
        if (wait) {
            return;
        }
        ++m_runners[static_cast<size_t>(runner)].next;
    }
}

// Sends one copy of the current UART or IR action and schedules the Resume for when it has gone
// out. The send counter and A4 are named only when the action sends more than once.
void Site::Send(int runner) {
    Runner& r = m_runners[static_cast<size_t>(runner)];
    Keypad& k = m_keypads[static_cast<size_t>(r.site)];
    const ProgramAction& a = k.program.events[static_cast<size_t>(r.event)].actions[r.next];
    const bool uart = a.type == kActionUart;
    Assume assume;
    std::string which;
    if (r.sendsTotal != 1) {
        assume.push_back("A4");
        which = r.sendsTotal < 0 ? ", continuous send " + std::to_string(r.sendNo + 1)
                                 : ", send " + std::to_string(r.sendNo + 1) + " of " +
                                       std::to_string(r.sendsTotal);
    }
    if (r.sendsTotal < 0) {
        assume.push_back("A5");
    }
    TimeMs duration = 0;
    if (uart) {
        duration = ByteTimeMs(a, a.data.size());
        ActionLine(Kind::Action, r, a,
                   "sends " + Plural(static_cast<long long>(a.data.size()), "byte") + " on port " +
                       std::to_string(a.port) + " at " + LineText(a) + which,
                   assume)
            .port = a.port;
        trace.back().bytes = a.data;
        if (a.port >= 1 && a.port <= 3) {
            const size_t p = static_cast<size_t>(a.port - 1);
            k.received[p].clear(); // a compare sees what came after the last send
            // A device answers once its bytes have gone out: the last of them gives the time.
            std::string& tail = k.sentTail[p];
            // The stream joins the kept tail of earlier sends with this send, so a peer's trigger
            // split over two sends still matches.
            const std::string stream = tail + a.data;
            size_t keep = 0;
            for (const Peer& peer : k.peers) {
                if (peer.port != a.port || peer.on.empty()) {
                    continue;
                }
                // Keeping the longest trigger minus one byte is enough: any trigger that ends in
                // this send starts at most that many bytes before it.
                keep = std::max(keep, peer.on.size() - 1);
                for (size_t at = stream.find(peer.on); at != std::string::npos;
                     at = stream.find(peer.on, at + 1)) {
                    const size_t end = at + peer.on.size(); // bytes of the stream up to the match
                    // A match ending inside the tail was already answered during an earlier send,
                    // so it is not answered again.
                    if (end <= tail.size()) {
                        continue; // went out with an earlier send
                    }
                    // Times the reply from the moment the match's last byte has gone out. With a
                    // one-byte tail "A", trigger "AB" and data starting with "B", end is 2, and
                    // the reply comes ByteTimeMs(a, 1) after now plus afterMs.
                    const TimeMs out = now + ByteTimeMs(a, end - tail.size());
                    Push(out + std::max<TimeMs>(peer.afterMs, 0), Type::Arrive, r.site, a.port, 0,
                         peer.reply);
                }
            }
            // Keeps the last `keep` bytes of the stream, or the whole stream when it is shorter.
            tail = stream.substr(stream.size() - std::min(keep, stream.size()));
        }
    } else {
        // An IR send takes the fixed air time of A6 rather than a time from its code bytes, and
        // attaches no peers.
        duration = as.irAirMs;
        assume.push_back("A6");
        if (a.neverLearned) {
            assume.push_back("A19");
        }
        ActionLine(Kind::Action, r, a,
                   std::string("sends the IR code") + (a.neverLearned ? " (never learned)" : "") +
                       " on port " + std::to_string(a.port) + ", carrier " +
                       (a.carrier ? "on" : "off") + which,
                   assume)
            .port = a.port;
        trace.back().bytes = a.data;
    }
    r.phase = Phase::AfterSend;
    Push(now + duration, Type::Resume, r.site, runner, ++r.token);
}

// Include finds the compare data anywhere in what the port received since the last send; Equal
// needs the buffer to be exactly that data.
bool Site::Matches(const Runner& r, const ProgramAction& a) const {
    const std::string& buffer =
        m_keypads[static_cast<size_t>(r.site)].received[static_cast<size_t>(a.port - 1)];
    return a.include ? buffer.find(a.data) != std::string::npos : buffer == a.data;
}

// Ends a compare: the raised token makes any pending timeout stale. A match moves on; a miss
// either skips this row (A7 skip-self) or stops the rest of the list.
void Site::CompareDone(int runner, bool matched) {
    Runner& r = m_runners[static_cast<size_t>(runner)];
    Keypad& k = m_keypads[static_cast<size_t>(r.site)];
    const ProgramEvent& e = k.program.events[static_cast<size_t>(r.event)];
    const ProgramAction& a = e.actions[r.next];
    ++r.token;
    r.phase = Phase::None;
    // Unless A7 keeps the buffer, a finished compare starts the next one from empty.
    if (!as.compareKeepsBuffer) {
        k.received[static_cast<size_t>(a.port - 1)].clear();
    }
    if (matched) {
        ActionLine(Kind::State, r, a, "port " + std::to_string(a.port) + ": the compare matches",
                   {"A7"})
            .port = a.port;
        ++r.next;
        Advance(runner);
        return;
    }
    const std::string why = "no match on port " + std::to_string(a.port) + " within " +
                            std::to_string(as.compareWaitMs) + " ms";
    if (as.compareMiss == Assumptions::CompareMiss::SkipSelf) {
        ActionLine(Kind::Skip, r, a, "row " + std::to_string(a.row) + " is skipped: " + why, {"A7"})
            .port = a.port;
        ++r.next;
        Advance(runner);
        return;
    }
    // `next` moves past the compare first, so Stop, with the phase already None, reports the rows
    // after it; when the compare was the last row there is nothing to stop and the list ends.
    ++r.next;
    if (r.next < e.actions.size()) {
        Stop(runner, why, {"A7"});
    } else {
        ActionLine(Kind::Skip, r, a, why + ": the list ends", {"A7"}).port = a.port;
        Finish(runner);
    }
}

// An LED lights only when its level is above 0; the level-0 note covers normal keys only, and a
// state line is written only when the LED actually changes.
void Site::SetLed(int site, const Runner& r, const ProgramAction& a, int key, bool on) {
    KeypadState& st = states[static_cast<size_t>(site)];
    const Program& p = m_keypads[static_cast<size_t>(site)].program;
    const bool lit = on && p.ledLevel[key] > 0;
    if (on && p.ledLevel[key] == 0 && key < p.normalKeys) {
        ActionLine(Kind::Note, r, a,
                   "LED " + std::to_string(key + 1) + " has level 0: it stays dark", {"A16"});
    }
    if (st.led[key] != lit) {
        st.led[key] = lit;
        TraceLine& line = ActionLine(
            Kind::State, r, a, "LED " + std::to_string(key + 1) + (lit ? " on" : " off"), {"A16"});
        line.key = key + 1;
    }
}

// Runs the current action. Setting `wait` makes Advance return and leaves the list to be resumed
// later; an action that only reports a note returns without it, so the list goes on with its next
// row.
void Site::RunAction(int runner, bool& wait) {
    Runner& r = m_runners[static_cast<size_t>(runner)];
    const int site = r.site;
    Keypad& k = m_keypads[static_cast<size_t>(site)];
    KeypadState& st = states[static_cast<size_t>(site)];
    const ProgramAction& a = k.program.events[static_cast<size_t>(r.event)].actions[r.next];
    if (!a.readable) {
        ActionLine(Kind::Note, r, a, "the record does not read: the keypad's reaction is unknown");
        return;
    }
    // Actions that address no port skip the port check; every other type needs port 1..3.
    const bool portless = a.type == kActionDelay || a.type == kActionLed || a.type == kActionPage ||
                          a.type == kActionLoop || a.type == kActionToggle;
    if (!portless && (a.port < 1 || a.port > 3)) {
        ActionLine(Kind::Note, r, a,
                   "port " + std::to_string(a.port) +
                       " does not exist: the keypad's reaction is "
                       "unknown");
        return;
    }
    switch (a.type) {
    case kActionUart:
    case kActionIr: {
        r.sendNo = 0;
        r.stopContinuous = false;
        // Send mode 3 is continuous, 2 sends `times` times, and anything else sends once.
        if (a.sendMode == 3) {
            r.sendsTotal = -1;
            if (r.originKey < 0 && as.continuous == Assumptions::Continuous::UntilKeyUp) {
                ActionLine(Kind::Note, r, a,
                           "a continuous send that no held key started: it goes on to the end",
                           {"A5"});
            }
        } else if (a.sendMode == 2) {
            r.sendsTotal = a.times;
            // A counted send of 0 copies sends nothing and does not wait: the list goes straight
            // on.
            if (a.times == 0) {
                ActionLine(Kind::Note, r, a, "sends 0 times: nothing goes out");
                return;
            }
        } else {
            r.sendsTotal = 1;
        }
        Send(runner);
        wait = true;
        return;
    }
    case kActionGpio: {
        const int line = a.port - 1;
        const int before = LevelOf(site, line);
        // A first field of 0 makes the line an input; otherwise the second field picks the driven
        // level, 0 low and anything else high.
        const KeypadState::Io io = a.first == 0    ? KeypadState::Io::Input
                                   : a.second == 0 ? KeypadState::Io::Low
                                                   : KeypadState::Io::High;
        const std::string text =
            "I/O line " + std::to_string(a.port) +
            (io == KeypadState::Io::Input ? " as input"
                                          : std::string(" as output ") + (a.second ? "1" : "0"));
        ActionLine(Kind::Action, r, a, text).port = a.port;
        if (st.io[line] != io) {
            st.io[line] = io;
            ActionLine(Kind::State, r, a, text).port = a.port;
        }
        // Delivered as a happening of this instant, after the list has gone on: a list whose
        // output triggers itself again moves through the queue, never deeper into the stack.
        const int after = LevelOf(site, line);
        if (as.ownOutputsTrigger && after != before) {
            Push(now, Type::OwnLine, site, line, static_cast<unsigned>(after));
        }
        return;
    }
    case kActionRelay: {
        // The relay action field uses 0 for on, so any other value switches the relay off.
        const bool on = a.first == 0;
        const std::string text = "relay " + std::to_string(a.port) + (on ? " on" : " off");
        ActionLine(Kind::Action, r, a, text, {"A18"}).port = a.port;
        if (st.relay[a.port - 1] != on) {
            st.relay[a.port - 1] = on;
            ActionLine(Kind::State, r, a, text, {"A18"}).port = a.port;
        }
        return;
    }
    case kActionDelay: {
        const long long ms = a.delayMs;
        const long long s = ms / 1000;
        char text[48];
        // Prints the delay as hours, minutes and seconds: 90500 ms gives "waits 0:01:30.5".
        std::snprintf(text, sizeof text, "waits %lld:%02lld:%02lld%s", s / 3600, s / 60 % 60,
                      s % 60, ms % 1000 ? ".5" : "");
        ActionLine(Kind::Action, r, a, text);
        // A delay of 0 ms writes its line and the list goes on at once.
        if (ms > 0) {
            r.phase = Phase::Waiting;
            Push(now + ms, Type::Resume, site, runner, ++r.token);
            wait = true;
        }
        return;
    }
    case kActionCompare: {
        TraceLine& line =
            ActionLine(Kind::Action, r, a,
                       std::string("compares what port ") + std::to_string(a.port) + " received (" +
                           (a.include ? "Include" : "Equal") + ", " +
                           Plural(static_cast<long long>(a.data.size()), "byte") + ")",
                       {"A7"});
        line.port = a.port;
        line.bytes = a.data;
        r.phase = Phase::Compare;
        r.comparePort = a.port;
        wait = true;
        // A compare first looks at what the port already received since the last send, so a reply
        // that came during the send matches at once.
        if (Matches(r, a)) {
            CompareDone(runner, true);
        } else if (as.compareWaitMs <= 0) {
            CompareDone(runner, false);
        } else {
            Push(now + as.compareWaitMs, Type::CompareTimeout, site, runner, ++r.token);
        }
        return;
    }
    case kActionLed: {
        static const char* const kLight[] = {"on", "off", "on, all others off",
                                             "on, the rest of its group off"};
        // The light action picks a row of kLight: 0 on, 1 off, 2 on with all other LEDs off, 3 on
        // with the rest of the key's group off.
        const int key = a.first - 1;
        if (key < 0 || key >= kKeyCount || a.second < 0 || a.second > 3) {
            ActionLine(Kind::Note, r, a,
                       "button " + std::to_string(a.first) + " light " + std::to_string(a.second) +
                           ": the keypad's reaction is unknown");
            return;
        }
        Assume assume;
        if (a.second >= 2) {
            assume.push_back("A16");
        }
        ActionLine(Kind::Action, r, a, "LED " + std::to_string(a.first) + " " + kLight[a.second],
                   assume);
        const int group = k.program.group[key];
        // Other LEDs go off first, then the named one is set, so with light action 2 the named LED
        // ends lit even though the loop covers every key but it.
        for (int other = 0; other < kKeyCount; ++other) {
            const bool inGroup = group > 0 && k.program.group[other] == group;
            if (other != key && (a.second == 2 || (a.second == 3 && inGroup))) {
                SetLed(site, r, a, other, false);
            }
        }
        if (a.second == 3 && group == 0) {
            ActionLine(Kind::Note, r, a,
                       "button " + std::to_string(a.first) + " is in no group: plain On", {"A16"});
        }
        SetLed(site, r, a, key, a.second != 1);
        return;
    }
    case kActionPage: {
        // Page classes and numbers run from 1 to 4; anything else only writes a note.
        if (a.first < 1 || a.first > 4 || a.second < 1 || a.second > 4) {
            ActionLine(Kind::Note, r, a,
                       "page class " + std::to_string(a.first) + " number " +
                           std::to_string(a.second) + ": the keypad's reaction is unknown");
            return;
        }
        const std::string text =
            "page class " + std::to_string(a.first) + ": number " + std::to_string(a.second);
        ActionLine(Kind::Action, r, a, text);
        if (st.page[a.first - 1] != a.second) {
            st.page[a.first - 1] = a.second;
            ActionLine(Kind::State, r, a, text);
        }
        return;
    }
    case kActionLoop: {
        Assume assume{"A8"};
        if (a.first == 0) {
            assume.push_back("A20");
        }
        ActionLine(Kind::Action, r, a,
                   "passes key " + std::to_string(a.second) + " to ID " + std::to_string(a.first),
                   assume);
        // The loop reaches the other keypads loopDelayMs later (A8), as a Loop happening carrying
        // the target ID and key.
        Push(now + as.loopDelayMs, Type::Loop, site, a.first, static_cast<unsigned>(a.second));
        return;
    }
    case kActionToggle: {
        const int key = a.first - 1;
        const std::string text =
            "toggle key " + std::to_string(a.first) + ": next step " + std::to_string(a.second);
        ActionLine(Kind::Action, r, a, text, {"A11"});
        if (key < 0 || key >= kKeyCount || k.program.toggleSteps[key] == 0) {
            ActionLine(Kind::Note, r, a,
                       "key " + std::to_string(a.first) + " has no toggle events: nothing changes");
            return;
        }
        // A step beyond the key's number of toggle steps is refused; a valid one becomes the step
        // the next press of that key uses.
        if (a.second < 1 || a.second > k.program.toggleSteps[key]) {
            ActionLine(Kind::Note, r, a,
                       "key " + std::to_string(a.first) + " has " +
                           Plural(k.program.toggleSteps[key], "step") +
                           ": the keypad's reaction is unknown");
            return;
        }
        if (st.toggleStep[key] != a.second) {
            st.toggleStep[key] = a.second;
            ActionLine(Kind::State, r, a, text, {"A11"}).key = a.first;
        }
        return;
    }
    // A type code with no case here only writes a note, and the list goes on.
    default:
        ActionLine(Kind::Note, r, a,
                   "an action of an unknown type: the keypad's reaction is "
                   "unknown");
        return;
    }
}

// ---------------------------------------------------------------------------------------------

Simulator::Simulator(std::vector<Configuration> keypads, Assumptions assumptions)
    : m_site(new Site(std::move(keypads), assumptions)) {}

// The Simulator owns its Site alone; copying is deleted in the class, so this single delete is the
// only release.
Simulator::~Simulator() {
    delete m_site;
}

void Simulator::schedule(const Step& step) {
    m_site->Schedule(step);
}

void Simulator::addPeer(const Peer& peer) {
    m_site->AddPeer(peer);
}

// Peers are attached before steps are scheduled, so a step's send can already reach them.
void Simulator::scheduleScenario(const Scenario& scenario) {
    for (const Peer& p : scenario.peers) {
        addPeer(p);
    }
    for (const Step& s : scenario.steps) {
        schedule(s);
    }
}

TimeMs Simulator::now() const {
    return m_site->now;
}

std::optional<TimeMs> Simulator::nextTime() const {
    return m_site->NextTime();
}

void Simulator::runUntil(TimeMs t) {
    m_site->RunUntil(t);
}

bool Simulator::step() {
    return m_site->StepOnce();
}

const std::vector<TraceLine>& Simulator::trace() const {
    return m_site->trace;
}

int Simulator::keypadCount() const {
    return static_cast<int>(m_site->states.size());
}

// Uses at(), so a position outside the site throws std::out_of_range.
const KeypadState& Simulator::state(int sitePosition) const {
    return m_site->states.at(static_cast<size_t>(sitePosition));
}

const Assumptions& Simulator::assumptions() const {
    return m_site->as;
}

// A fresh simulator per call, so runs share no state and equal inputs give equal traces.
std::vector<TraceLine> Run(const std::vector<Configuration>& keypads, const Scenario& scenario,
                           const Assumptions& assumptions) {
    Simulator sim(keypads, assumptions);
    sim.scheduleScenario(scenario);
    sim.runUntil(scenario.untilMs);
    return sim.trace();
}

namespace {

// Ties every compared field, so ByFields orders lines and counts two lines as the same key exactly
// when operator== holds.
auto Fields(const TraceLine& l) {
    return std::tie(l.tMs, l.site, l.keypad, l.kind, l.key, l.slot, l.row, l.mnemonic, l.port,
                    l.bytes, l.text, l.assume);
}

struct ByFields {
    bool operator()(const TraceLine& a, const TraceLine& b) const { return Fields(a) < Fields(b); }
};

// Lines of `a` that `b` does not have, counted as a multiset, in a's order.
std::vector<TraceLine> Missing(const std::vector<TraceLine>& a, const std::vector<TraceLine>& b) {
    // Counts each distinct line of `b`; a line occurring twice in `a` and once in `b` appears once
    // in the result.
    std::map<TraceLine, int, ByFields> count;
    for (const TraceLine& l : b) {
        ++count[l];
    }
    std::vector<TraceLine> out;
    for (const TraceLine& l : a) {
        auto it = count.find(l);
        if (it != count.end() && it->second > 0) {
            --it->second;
        } else {
            out.push_back(l);
        }
    }
    return out;
}

} // namespace

// Runs the scenario once under `base`, then once for each other choice of A1, A7 and A13, changing
// only that assumption, and lists the lines each run has that the other lacks.
std::vector<Difference> Sensitivity(const std::vector<Configuration>& keypads,
                                    const Scenario& scenario, const Assumptions& base) {
    const std::vector<TraceLine> baseTrace = Run(keypads, scenario, base);
    std::vector<Difference> out;
    for (const char* id : {"A1", "A7", "A13"}) {
        const std::string current = ChoiceOf(base, id);
        for (const AssumptionInfo& info : AssumptionTable()) {
            if (info.id != id) {
                continue;
            }
            for (const std::string& choice : info.choices) {
                // Skips the current choice, which ChoiceOf may follow with numbers
                // ("skip-self,2500" starts with "skip-self,").
                if (current == choice || current.rfind(choice + ",", 0) == 0) {
                    continue;
                }
                Assumptions variant = base;
                ApplyAssumption(variant, id, choice);
                // A choice that leaves the assumptions unchanged would give the same trace, so no
                // run is made for it.
                if (variant == base) {
                    continue;
                }
                const std::vector<TraceLine> other = Run(keypads, scenario, variant);
                out.push_back({id, choice, Missing(baseTrace, other), Missing(other, baseTrace)});
            }
        }
    }
    return out;
}

} // namespace qz::rt
