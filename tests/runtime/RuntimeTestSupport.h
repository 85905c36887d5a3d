#pragma once
// Small projects built in code, and trace lines in one short text each so that a table of
// expected lines reads like the trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ActionTexts.h"
#include "model/Configuration.h"
#include "runtime/Runtime.h"

namespace rtest {

inline qz::Configuration Keypad(int id = 1, int model = 1) {
    qz::Configuration c;
    c.ChangeModel(model, 0, false);
    c.idNumber = id;
    return c;
}

// Adds an event (as the key dialogs do) and its actions; key is 1-based.
inline void Add(qz::Configuration& c, int key, int family, int index, int sub,
                const std::vector<std::string>& texts) {
    const int slot = c.AddEvent(key - 1, family, index, sub);
    for (const std::string& t : texts) {
        c.AddAction(key - 1, slot, t);
    }
}

inline std::string Uart(const std::string& data, int port = 1, int endChar = 1, int active = 0,
                        int times = 1, int delay = 1, const std::string& baud = "9600",
                        int format = 0) {
    qz::Rs232Action a;
    a.data = data;
    a.port = port - 1;
    a.endChar = endChar;
    a.format = format;
    a.baudRate = baud;
    a.repeat.active = active;
    a.repeat.count = times;
    a.repeat.delay = delay;
    return a.ToActionText();
}

inline qz::rt::Step Do(qz::rt::TimeMs at, qz::rt::Step::Do what, int key = 0, int keypad = -1) {
    qz::rt::Step s;
    s.atMs = at;
    s.what = what;
    s.key = key;
    s.keypad = keypad;
    return s;
}

inline std::string Hex(const std::string& bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// "t kind key/slot/row MNEMONIC pP [hex] text {A1,A7}", leaving out what a line does not have.
inline std::string Show(const qz::rt::TraceLine& l) {
    std::string s = std::to_string(l.tMs) + " " + qz::rt::KindName(l.kind);
    if (l.key || l.slot >= 0 || l.row) {
        s += " " + std::to_string(l.key) + "/" + std::to_string(l.slot) + "/" +
             std::to_string(l.row);
    }
    if (!l.mnemonic.empty()) {
        s += " " + l.mnemonic;
    }
    if (l.port) {
        s += " p" + std::to_string(l.port);
    }
    if (!l.bytes.empty()) {
        s += " [" + Hex(l.bytes) + "]";
    }
    s += " " + l.text;
    if (!l.assume.empty()) {
        s += " {";
        for (size_t i = 0; i < l.assume.size(); ++i) {
            s += (i ? "," : "") + l.assume[i];
        }
        s += "}";
    }
    return s;
}

inline std::vector<std::string> Show(const std::vector<qz::rt::TraceLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        out.push_back(Show(l));
    }
    return out;
}

} // namespace rtest

namespace rtest {

// One row of a table: a site built in code, a scenario, the assumptions changed from their
// defaults, and the expected trace.
struct Row {
    const char* name;
    std::vector<qz::Configuration> site;
    std::vector<qz::rt::Step> steps;
    std::vector<std::string> expected;
    std::vector<std::pair<const char*, const char*>> assume = {};
    qz::rt::TimeMs untilMs = 10000;
    std::vector<qz::rt::Peer> peers = {};
};

inline std::vector<std::string> RunRow(const Row& row) {
    qz::rt::Assumptions as;
    for (const auto& [id, choice] : row.assume) {
        const std::string fault = qz::rt::ApplyAssumption(as, id, choice);
        EXPECT_EQ(fault, "") << row.name;
    }
    qz::rt::Scenario sc;
    sc.untilMs = row.untilMs;
    sc.steps = row.steps;
    sc.peers = row.peers;
    return Show(qz::rt::Run(row.site, sc, as));
}

// The trace without its power-on line, which every row starts with.
inline std::vector<std::string> AfterPowerOn(std::vector<std::string> lines) {
    if (!lines.empty() && lines.front().rfind("0 state power on", 0) == 0) {
        lines.erase(lines.begin());
    }
    return lines;
}

} // namespace rtest
