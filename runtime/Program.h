#pragma once
// What one keypad holds after an upload, read back from the upload's own frames: the event
// frames as BuildEventFrame writes them, each action taken from its record's fields. Nothing here
// encodes an action text a second way, so what a run sends is what the keypad was given.
#include <array>
#include <string>
#include <vector>

#include "model/Configuration.h"

namespace qz::rt {

// One action record of an event frame, its fields read.
struct ProgramAction {
    int row = 0;          // the record's number in the frame: the action's place in its list
    int type = 0;         // 60..69
    std::string mnemonic; // "UART" ...
    std::string record;   // the record's bytes, as in the frame
    bool readable = true; // false: a field holds no number where the record needs one
    int port = 0;         // 1..3 (UART, INFR, GPIO, RELY, UCMP)
    // UART line settings
    int baud = 9600;
    int dataBits = 8;
    int parityBits = 0;        // 0 none, 1 odd or even
    int parityCode = 1;        // as in the record: 1 none, 2 odd, 3 even
    int stopHalves = 2;        // stop bits in halves: 2, 3 or 4
    int sendMode = 1;          // UART, INFR: 1 once, 2 times, 3 continuously
    int times = 0;             // UART, INFR
    int delay = 0;             // UART, INFR: in units of A4
    std::string data;          // UART, UCMP: the data area's first D bytes; INFR: the 99 code bytes
    bool include = false;      // UCMP: Include (else Equal)
    bool carrier = false;      // INFR
    bool neverLearned = false; // INFR: the placeholder of a function never learned
    int first = 0;  // GPIO direction, RELY action, LEDP button, ENPG class, CASD ID, LTOG button
    int second = 0; // GPIO level, LEDP light action, ENPG number, CASD key, LTOG start
    long long delayMs = 0; // DELY
};

struct ProgramEvent {
    int key = 0;  // 0-based key index of the configuration the frame came from
    int slot = 0; // its slot
    int code = 0; // the frame's event code
    char param15 = '0';
    char param16 = '0';
    int minutes = 0; // TOUT
    std::vector<ProgramAction> actions;
    // Rows of the list that the frame does not carry: texts that do not parse, or actions beyond
    // what one frame holds. The keypad never gets them.
    std::vector<int> missingRows;
};

// The events of one keypad, found the way the keypad finds them: by frame code and parameters.
struct Program {
    int id = 0;
    int model = 1;
    int portMode = 0;
    std::vector<ProgramEvent> events;
    // Indexes into events; -1 for none.
    std::array<std::array<int, kSlotCount>, kKeyCount> bySlot;
    std::array<int, kKeyCount> repeatDigit{};                 // 0 none, 1..9 seconds
    std::array<int, kKeyCount> pageClass{};                   // 1..4 for a page key, else 0
    std::array<std::array<int, 5>, kKeyCount> pageByNumber;   // [key][number 1..4]
    std::array<int, kKeyCount> toggleSteps{};                 // 2..4 for a toggle key, else 0
    std::array<std::array<int, 5>, kKeyCount> toggleByNumber; // [key][step 1..4]
    std::array<int, 4> ioLow{-1, -1, -1, -1};                 // [line 0..3] IOHL
    std::array<int, 4> ioHigh{-1, -1, -1, -1};                // [line 0..3] IOLH
    std::array<int, 4> timers{-1, -1, -1, -1};                // [timer 0..3] TOUT
    int start = -1;
    std::array<int, kKeyCount> ledLevel{}; // as LIPR sends it, at most 9
    std::array<int, kKeyCount> group{};    // 1..32 for a normal key in a group, else 0
    int normalKeys = 8;

    const ProgramEvent* Event(int index) const {
        return index >= 0 ? &events[static_cast<size_t>(index)] : nullptr;
    }
};

Program MakeProgram(const Configuration& config);

// The fields of one action record (at its type code); `readable` false when they do not read.
ProgramAction ReadActionRecord(std::string_view record);

} // namespace qz::rt
