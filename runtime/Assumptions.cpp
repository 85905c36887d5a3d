// The assumptions a run is given: their table, and choosing by name.
//
// An assumption that holds several settings (A2: the threshold and whether Long suppresses Press;
// A7: the wait, the miss rule and the buffer) takes its parts separated by commas ("suppress,3000",
// "skip-self,keep-buffer"); ChoiceOf writes the same form, so that what it gives is accepted back.
#include <algorithm>
#include <charconv>

#include "Runtime.h"

namespace qz::rt {

namespace {

// The one name accepted, and shown, for an assumption that has neither named choices nor a number.
constexpr const char* kFixed = "fixed";

// Numbers a setting accepts, in ms.
struct Range {
    // Both bounds are inclusive.
    int low;
    int high;
};

// Each entry holds an id, its description, the names ApplyNamed accepts, and whether a number in
// ms is also accepted. The ids run A1 to A20 in order, matching the range named in
// ApplyAssumption's message for an unknown id.
std::vector<AssumptionInfo> MakeTable() {
    return {
        {"A1", "an event arrives while another list runs", {"queue", "parallel", "preempt"}, false},
        {"A2",
         "long press: threshold and whether Long suppresses Press",
         {"press", "suppress"},
         true},
        {"A3", "repeat: the first repeat of a held key", {"after", "at-once"}, false},
        {"A4", "unit of the delay between strings", {"100", "10", "1000"}, false},
        {"A5", "how long a continuous send lasts", {"key-up", "next-event"}, false},
        {"A6", "air time of one IR send", {}, true},
        {"A7",
         "compare: the wait, a mismatch, the receive buffer",
         {"skip-rest", "skip-self", "keep-buffer"},
         true},
        {"A8", "delay of a loop to another keypad", {}, true},
        {"A9", "a loop that reaches no Virtual event runs nothing", {}, false},
        {"A10", "active page number at power on is 1", {}, false},
        {"A11",
         "toggle: run the current step, then advance",
         {"run-advance", "advance-run"},
         false},
        {"A12", "timers after power on", {"one-shot", "periodic"}, false},
        {"A13",
         "when a queued page or toggle event reads its state",
         {"list-start", "key-down"},
         false},
        {"A14", "when Start-up runs", {"power-on", "also-upload"}, false},
        {"A15", "at power on LEDs and relays are off, I/O lines inputs", {}, false},
        {"A16", "LED reach: all others, groups, level 0", {}, false},
        {"A17",
         "whether the keypad's own outputs trigger its I/O events",
         {"not-own", "own"},
         false},
        {"A18", "relays hold until switched", {}, false},
        {"A19", "an IR code never learned is sent as stored", {}, false},
        {"A20", "two keypads with one ID, or ID 0 in a loop: all receive", {}, false},
    };
}

// A linear search of the shared table that returns null for an unknown id. The pointer stays valid
// because the table is a function-local static.
const AssumptionInfo* Find(std::string_view id) {
    for (const AssumptionInfo& info : AssumptionTable()) {
        if (info.id == id) {
            return &info;
        }
    }
    return nullptr;
}

// A7's wait may be 0, while the other numbers start at 1 ms.
Range NumberRange(std::string_view id) {
    if (id == "A2") {
        return {1, 60000};
    }
    if (id == "A6") {
        return {1, 10000};
    }
    if (id == "A7") {
        return {0, 600000};
    }
    return {1, 60000}; // A8: at least 1 ms, so that two keypads looping to each other move on
}

// Returns null for an assumption that takes no number. ApplyAssumption then sends even a
// digit-only part to ApplyNamed, which is how A4's "10", "100" and "1000" are matched as names.
int* NumberOf(Assumptions& a, std::string_view id) {
    if (id == "A2") {
        return &a.longPressMs;
    }
    if (id == "A6") {
        return &a.irAirMs;
    }
    if (id == "A7") {
        return &a.compareWaitMs;
    }
    if (id == "A8") {
        return &a.loopDelayMs;
    }
    return nullptr;
}

// Lists the accepted parts for an error message: "press, suppress, a number of ms" for A2, "a
// number of ms" for A6, and "fixed" for A9.
std::string KnownChoices(const AssumptionInfo& info) {
    std::string s;
    for (const std::string& c : info.choices) {
        s += (s.empty() ? "" : ", ") + c;
    }
    if (info.takesNumber) {
        s += std::string(s.empty() ? "" : ", ") + "a number of ms";
    }
    if (s.empty()) {
        s = kFixed;
    }
    return s;
}

// One named part of a choice; false for a name the assumption does not know.
bool ApplyNamed(Assumptions& a, std::string_view id, std::string_view name) {
    using A = Assumptions;
    // "fixed" is valid only for the assumptions with nothing to choose. Find cannot return null
    // here, because ApplyAssumption has already looked the id up.
    if (name == kFixed) {
        return Find(id)->choices.empty() && !Find(id)->takesNumber;
    }
    if (id == "A1") {
        if (name == "queue") {
            a.overlap = A::Overlap::Queue;
        } else if (name == "parallel") {
            a.overlap = A::Overlap::Parallel;
        } else if (name == "preempt") {
            a.overlap = A::Overlap::Preempt;
        } else {
            return false;
        }
    } else if (id == "A2") {
        if (name != "press" && name != "suppress") {
            return false;
        }
        a.longSuppressesPress = name == "suppress";
    } else if (id == "A3") {
        if (name != "after" && name != "at-once") {
            return false;
        }
        a.repeatAtOnce = name == "at-once";
    } else if (id == "A4") {
        if (name == "10" || name == "100" || name == "1000") {
            a.delayUnitMs = name == "10" ? 10 : name == "100" ? 100 : 1000;
        } else {
            return false;
        }
    } else if (id == "A5") {
        if (name != "key-up" && name != "next-event") {
            return false;
        }
        a.continuous = name == "key-up" ? A::Continuous::UntilKeyUp : A::Continuous::UntilNextEvent;
    } else if (id == "A7") {
        // skip-rest also turns buffer keeping off, while skip-self leaves it alone, so parts apply
        // in order. "keep-buffer,skip-rest" ends with the buffer not kept; "skip-rest,keep-buffer"
        // ends with it kept.
        if (name == "skip-rest") {
            a.compareMiss = A::CompareMiss::SkipRest;
            a.compareKeepsBuffer = false;
        } else if (name == "skip-self") {
            a.compareMiss = A::CompareMiss::SkipSelf;
        } else if (name == "keep-buffer") {
            a.compareKeepsBuffer = true;
        } else {
            return false;
        }
    } else if (id == "A11") {
        if (name != "run-advance" && name != "advance-run") {
            return false;
        }
        a.toggleAdvanceThenRun = name == "advance-run";
    } else if (id == "A12") {
        if (name != "one-shot" && name != "periodic") {
            return false;
        }
        a.timersPeriodic = name == "periodic";
    } else if (id == "A13") {
        if (name == "list-start") {
            a.stateRead = A::StateRead::ListStart;
        } else if (name == "key-down") {
            a.stateRead = A::StateRead::KeyDown;
        } else {
            return false;
        }
    } else if (id == "A14") {
        if (name != "power-on" && name != "also-upload") {
            return false;
        }
        a.startAfterUpload = name == "also-upload";
    } else if (id == "A17") {
        if (name != "not-own" && name != "own") {
            return false;
        }
        a.ownOutputsTrigger = name == "own";
    } else {
        return false;
    }
    return true;
}

} // namespace

// Compares every setting one by one. A setting added to Assumptions must be added here too, or two
// sets that differ only in it compare equal.
bool Assumptions::operator==(const Assumptions& o) const {
    return overlap == o.overlap && longPressMs == o.longPressMs &&
           longSuppressesPress == o.longSuppressesPress && repeatAtOnce == o.repeatAtOnce &&
           delayUnitMs == o.delayUnitMs && continuous == o.continuous && irAirMs == o.irAirMs &&
           compareWaitMs == o.compareWaitMs && compareMiss == o.compareMiss &&
           compareKeepsBuffer == o.compareKeepsBuffer && loopDelayMs == o.loopDelayMs &&
           toggleAdvanceThenRun == o.toggleAdvanceThenRun && timersPeriodic == o.timersPeriodic &&
           stateRead == o.stateRead && startAfterUpload == o.startAfterUpload &&
           ownOutputsTrigger == o.ownOutputsTrigger;
}

const std::vector<AssumptionInfo>& AssumptionTable() {
    // Built once, on the first call, and shared by every later caller.
    static const std::vector<AssumptionInfo> table = MakeTable();
    return table;
}

std::string ApplyAssumption(Assumptions& assumptions, std::string_view id,
                            std::string_view choice) {
    const AssumptionInfo* info = Find(id);
    if (!info) {
        return "unknown assumption \"" + std::string(id) + "\" (A1 to A20)";
    }
    // All parts are checked on a copy: a refused choice changes nothing.
    Assumptions changed = assumptions;
    // Each round takes the text up to the next comma, or to the end when there is none. An empty
    // choice or a trailing comma yields an empty part, which no assumption accepts. For A2's
    // "suppress,3000" the first part is "suppress" and from becomes 9. With no comma left, the
    // next part is "3000" and from becomes 14; that is past the size of 13, so the loop ends.
    size_t from = 0;
    do {
        const size_t comma = std::min(choice.find(',', from), choice.size());
        const std::string_view part = choice.substr(from, comma - from);
        from = comma + 1;
        int* number = NumberOf(changed, id);
        int value = 0;
        // A part counts as a number only when from_chars consumes all of it. "3000ms", or a value
        // too large for int, falls through to the names and is refused as an unknown choice, while
        // "-5" parses and then fails the range check.
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (number && !part.empty() && error == std::errc() && end == part.data() + part.size()) {
            const Range range = NumberRange(id);
            if (value < range.low || value > range.high) {
                return std::string(id) + ": " + std::string(part) + " is out of range (" +
                       std::to_string(range.low) + " to " + std::to_string(range.high) + " ms)";
            }
            *number = value;
        } else if (!ApplyNamed(changed, id, part)) {
            return std::string(id) + ": unknown choice \"" + std::string(part) +
                   "\" (known: " + KnownChoices(*info) + ")";
        }
    } while (from <= choice.size());
    // The copy replaces the caller's settings only after every part has been accepted; an empty
    // string means success.
    assumptions = changed;
    return {};
}

// Writes the current setting as a choice string that ApplyAssumption takes. It returns an empty
// string for an unknown id and "fixed" for an assumption with nothing to choose.
std::string ChoiceOf(const Assumptions& a, std::string_view id) {
    using A = Assumptions;
    const AssumptionInfo* info = Find(id);
    if (!info) {
        return {};
    }
    const Assumptions defaults;
    if (id == "A1") {
        return a.overlap == A::Overlap::Queue      ? "queue"
               : a.overlap == A::Overlap::Parallel ? "parallel"
                                                   : "preempt";
    }
    if (id == "A2") {
        std::string s = a.longSuppressesPress ? "suppress" : "press";
        // The threshold is written only when it differs from the default, so default settings give
        // "suppress" or "press" alone.
        if (a.longPressMs != defaults.longPressMs) {
            s += "," + std::to_string(a.longPressMs);
        }
        return s;
    }
    if (id == "A3") {
        return a.repeatAtOnce ? "at-once" : "after";
    }
    // The unit is written as its number, which ApplyNamed accepts as one of the names 10, 100 or
    // 1000.
    if (id == "A4") {
        return std::to_string(a.delayUnitMs);
    }
    if (id == "A5") {
        return a.continuous == A::Continuous::UntilKeyUp ? "key-up" : "next-event";
    }
    if (id == "A6") {
        return std::to_string(a.irAirMs);
    }
    if (id == "A7") {
        // skip-self and keep-buffer are written together when both hold, as
        // "skip-self,keep-buffer", or as "skip-self,keep-buffer,5000" with a non-default wait.
        // skip-rest is written only when neither is set.
        std::string s;
        if (a.compareMiss == A::CompareMiss::SkipSelf) {
            s = "skip-self";
        }
        if (a.compareKeepsBuffer) {
            s += std::string(s.empty() ? "" : ",") + "keep-buffer";
        }
        if (s.empty()) {
            s = "skip-rest";
        }
        if (a.compareWaitMs != defaults.compareWaitMs) {
            s += "," + std::to_string(a.compareWaitMs);
        }
        return s;
    }
    if (id == "A8") {
        return std::to_string(a.loopDelayMs);
    }
    if (id == "A11") {
        return a.toggleAdvanceThenRun ? "advance-run" : "run-advance";
    }
    if (id == "A12") {
        return a.timersPeriodic ? "periodic" : "one-shot";
    }
    if (id == "A13") {
        return a.stateRead == A::StateRead::ListStart ? "list-start" : "key-down";
    }
    if (id == "A14") {
        return a.startAfterUpload ? "also-upload" : "power-on";
    }
    if (id == "A17") {
        return a.ownOutputsTrigger ? "own" : "not-own";
    }
    return kFixed;
}

} // namespace qz::rt
