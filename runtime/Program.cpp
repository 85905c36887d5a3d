/*
 * Builds the runtime's Program from a keypad Configuration by encoding each sent event with
 * BuildEventFrame and reading the frame back. ReadActionRecord parses the fixed-width digit fields
 * of one action record. MakeProgram collects the events in p.events and records their indices in
 * lookup tables by key slot, page, toggle, I/O line, timer and start-up, with -1 in the slot, page
 * and toggle tables where nothing is set.
 */
#include "Program.h"

#include <string_view>

#include "model/KvqCmd.h"
#include "model/KvqEventStr.h"
#include "model/Text.h"
#include "model/UploadPlan.h"

namespace qz::rt {

namespace {

// A run of decimal digits; -1 when any of them is not one.
int Digits(std::string_view s) {
    // "07" gives 7, while an empty run or any non-digit, as in "0A", gives -1, which callers treat
    // as unreadable.
    if (s.empty()) {
        return -1;
    }
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return -1;
        }
        v = v * 10 + (c - '0');
    }
    return v;
}

// The fixed length of each action type's record, counting its two type digits. An unknown type
// gives 0, which stops MakeProgram's scan of a frame.
int RecordLengthOf(int type) {
    switch (type) {
    case kActionUart:
    case kActionCompare:
        return 50;
    case kActionIr:
        return 117;
    case kActionDelay:
        return 25;
    case kActionGpio:
    case kActionRelay:
    case kActionLed:
    case kActionPage:
    case kActionLoop:
    case kActionToggle:
        return 19;
    default:
        return 0;
    }
}

// Indexed by the record's baud digit minus one, so digit 3 is 9600.
constexpr int kBauds[] = {2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

} // namespace

ProgramAction ReadActionRecord(std::string_view r) {
    ProgramAction a;
    a.record = std::string(r);
    a.type = Digits(r.substr(0, 2));
    a.mnemonic = std::string(r.substr(2, 4));
    // Passes the value through and marks the action unreadable on -1, so a bad field holds -1 and
    // readable becomes false.
    auto need = [&](int value) {
        if (value < 0) {
            a.readable = false;
        }
        return value;
    };
    auto at = [&](size_t offset, size_t width) { return need(Digits(r.substr(offset, width))); };
    // A record shorter than its type needs is kept only as text. An unknown type has length 0, so
    // it passes this check and is marked unreadable below.
    if (static_cast<int>(r.size()) < RecordLengthOf(a.type)) {
        a.readable = false;
        return a;
    }
    switch (a.type) {
    case kActionUart: {
        a.port = at(6, 1);
        const int baud = at(7, 1);
        a.baud = baud >= 1 && baud <= 8 ? kBauds[baud - 1] : (a.readable = false, 9600);
        // A data-bits digit of 1 means 7 bits; any other digit means 8.
        a.dataBits = at(8, 1) == 1 ? 7 : 8;
        const int stop = at(9, 1);
        // Stop bits are counted in halves: digit 2 gives 3 (1.5 bits), digit 3 gives 4 (2 bits),
        // and any other digit gives 2 (1 bit).
        a.stopHalves = stop == 2 ? 3 : stop == 3 ? 4 : 2;
        a.parityCode = at(10, 1);
        // Parity codes 2 and above add one parity bit; 0 and 1 add none.
        a.parityBits = a.parityCode >= 2 ? 1 : 0;
        a.sendMode = at(11, 1);
        a.times = at(12, 2);
        a.delay = at(14, 2);
        const int d = at(16, 2);
        // The two length digits pick how much of the data field is used; a length outside 0 to 32
        // gives empty data.
        a.data = std::string(r.substr(18, d >= 0 && d <= 32 ? static_cast<size_t>(d) : 0));
        break;
    }
    case kActionIr:
        a.port = at(6, 2);
        a.carrier = at(8, 2) != 0;
        a.sendMode = at(10, 2);
        a.times = at(12, 2);
        a.delay = at(14, 2);
        a.data = std::string(r.substr(18, kIrCodeBytes));
        // The placeholder of a function never learned is 99 'F' digits: 49 bytes 0xFF, the fill.
        a.neverLearned = a.data == std::string(49, '\xFF') + std::string(50, 'F');
        break;
    case kActionGpio:
        a.port = at(6, 2);
        a.first = at(8, 2);
        a.second = at(18, 1);
        break;
    case kActionRelay:
        a.port = at(6, 2);
        a.first = at(18, 1);
        break;
    case kActionDelay: {
        const int h = at(18, 2);
        const int m = at(20, 2);
        const int s = at(22, 2);
        const int half = at(24, 1);
        // Hours, minutes, seconds and a half-second digit. "01", "02", "03", "1" gives
        // ((1·60+2)·60+3)·1000+500 = 3723500 ms.
        a.delayMs = ((h * 60LL + m) * 60 + s) * 1000 + (half != 0 ? 500 : 0);
        break;
    }
    case kActionCompare: {
        // A '1' at offset 6 sets include. Any other character clears it without marking the record
        // unreadable.
        a.include = r[6] == '1';
        a.port = at(7, 1);
        const int d = at(16, 2);
        a.data = std::string(r.substr(18, d >= 0 && d <= 32 ? static_cast<size_t>(d) : 0));
        break;
    }
    case kActionLed:
        a.first = at(6, 2);
        a.second = at(18, 1);
        break;
    case kActionPage:
    case kActionLoop:
    case kActionToggle:
        a.first = at(6, 2);
        a.second = at(8, 2);
        break;
    default:
        a.readable = false;
        break;
    }
    return a;
}

Program MakeProgram(const Configuration& config) {
    Program p;
    p.id = config.idNumber;
    p.model = config.deviceModel;
    p.portMode = config.portMode;
    p.normalKeys = NormalKeyCount(config.deviceModel);
    // -1 marks a slot, page or toggle that has no event.
    for (auto& row : p.bySlot) {
        row.fill(-1);
    }
    for (auto& row : p.pageByNumber) {
        row.fill(-1);
    }
    for (auto& row : p.toggleByNumber) {
        row.fill(-1);
    }
    for (int k = 0; k < p.normalKeys && k < kKeyCount; ++k) {
        // The LED level is clamped to 0..9, and a group outside 1..32 becomes 0. Both apply to
        // normal keys only.
        p.ledLevel[k] = std::min(std::max(config.keys[k].ledBrightness, 0), 9);
        const int g = config.keys[k].keyGroup;
        p.group[k] = g >= 1 && g <= 32 ? g : 0;
    }
    // The keypad keeps what the frames tell it, in upload order: a later frame of the same event
    // replaces an earlier one.
    for (int k = 0; k < kKeyCount; ++k) {
        for (int s = 0; s < kSlotCount; ++s) {
            if (!config.keys[k].IsSentEvent(s)) {
                continue;
            }
            const std::string frame = BuildEventFrame(config, k, s);
            ProgramEvent e;
            e.key = k;
            e.slot = s;
            // Frame fields as read here: a four-digit length at 3, counted from offset 7. The
            // event code is at 7, the 1-based key at 13, and two parameter characters at 15 and
            // 16. Action records start at 19, each a two-digit row followed by the record.
            e.code = Digits(std::string_view(frame).substr(7, 2));
            e.param15 = frame[15];
            e.param16 = frame[16];
            const int length = Digits(std::string_view(frame).substr(3, 4));
            const size_t end = length > 0 ? 7 + static_cast<size_t>(length) : 0;
            size_t at = 19;
            // The scan stops at a bad row number, an unknown type, or a record that would run past
            // the length. A UART record at 19 needs the end at 71 or beyond, and moves the scan to
            // 71.
            while (at + 4 <= end) {
                const int row = Digits(std::string_view(frame).substr(at, 2));
                const int type = Digits(std::string_view(frame).substr(at + 2, 2));
                const size_t size = static_cast<size_t>(RecordLengthOf(type));
                if (row < 0 || size == 0 || at + 2 + size > end) {
                    break;
                }
                ProgramAction a = ReadActionRecord(std::string_view(frame).substr(at + 2, size));
                a.row = row;
                e.actions.push_back(std::move(a));
                at += 2 + size;
            }
            // The index the event will have once it is pushed below. Every event is pushed, even
            // when no table refers to it.
            const int index = static_cast<int>(p.events.size());
            const int frameKey = Digits(std::string_view(frame).substr(13, 2)) - 1;
            const int d15 = e.param15 - '0';
            const int d16 = e.param16 - '0';
            switch (e.code) {
            case kCodePress:
            case kCodeRelease:
            case kCodeLong:
            case kCodeVirtual:
                if (frameKey >= 0 && frameKey < kKeyCount) {
                    const int slot = e.code == kCodePress     ? kSlotPress
                                     : e.code == kCodeRelease ? kSlotRelease
                                     : e.code == kCodeLong    ? kSlotLong
                                                              : kSlotVirtual;
                    p.bySlot[frameKey][slot] = index;
                    if (e.code == kCodePress) {
                        // Only a Press frame carries the repeat digit, kept when it is 1 to 9 and
                        // stored as 0 otherwise.
                        p.repeatDigit[frameKey] = d15 >= 1 && d15 <= 9 ? d15 : 0;
                    }
                }
                break;
            case kCodePage:
                // Both parameters must be 1 to 4. The first is stored per key, the second indexes
                // the per-number table, and the event is also reachable through its configuration
                // slot s.
                if (frameKey >= 0 && frameKey < kKeyCount && d15 >= 1 && d15 <= 4 && d16 >= 1 &&
                    d16 <= 4) {
                    p.pageClass[frameKey] = d15;
                    p.pageByNumber[frameKey][d16] = index;
                    p.bySlot[frameKey][s] = index;
                }
                break;
            case kCodeToggle:
                if (frameKey >= 0 && frameKey < kKeyCount && d15 >= 1 && d15 <= 4 && d16 >= 1 &&
                    d16 <= 4) {
                    p.toggleSteps[frameKey] = d15;
                    p.toggleByNumber[frameKey][d16] = index;
                    p.bySlot[frameKey][s] = index;
                }
                break;
            case kCodeIoHighLow:
            case kCodeIoLowHigh: {
                // The I/O line is the single digit at 13 and must be 0 to 3. High-to-low events go
                // to ioLow, low-to-high events to ioHigh.
                const int line = frame[13] - '0';
                if (line >= 0 && line < 4) {
                    (e.code == kCodeIoHighLow ? p.ioLow : p.ioHigh)[line] = index;
                }
                break;
            }
            case kCodeTimeOut: {
                // Timers are numbered '1' to '4' at 13 and stored as 0 to 3. The minutes come from
                // the three digits after that, with unreadable digits giving 0.
                const int timer = frame[13] - '1';
                e.minutes = std::max(Digits(std::string_view(frame).substr(14, 3)), 0);
                if (timer >= 0 && timer < 4) {
                    p.timers[timer] = index;
                }
                break;
            }
            case kCodeStartUp:
                p.start = index;
                break;
            default:
                break;
            }
            // Compares the configured rows with the rows that came back. Parsed actions are
            // consumed in order, and a configured non-blank row with no matching action is listed
            // as missing. With three rows where rows 1 and 3 came back and row 2 is not blank,
            // missingRows is {2}.
            const ActionList& list = config.keys[k].slots[s];
            size_t next = 0;
            for (size_t i = 0; i < list.size(); ++i) {
                if (next < e.actions.size() && e.actions[next].row == static_cast<int>(i + 1)) {
                    ++next;
                } else if (!IsBlank(list[i])) {
                    e.missingRows.push_back(static_cast<int>(i + 1));
                }
            }
            p.events.push_back(std::move(e));
        }
    }
    return p;
}

} // namespace qz::rt
