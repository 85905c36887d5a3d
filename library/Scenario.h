#pragma once
// The scenario file of a simulator run: what happens from outside, in JSON.
//
//   {"until_ms": 5000,
//    "steps": [{"at_ms": 0, "do": "power_on"},
//              {"at_ms": 100, "do": "press", "key": 1, "keypad": 7},
//              {"at_ms": 400, "do": "receive", "port": 1, "text": "OK\r"}],
//    "peers": [{"keypad": 7, "port": 1, "on_hex": "504f570d", "reply_hex": "4f4b0d",
//               "after_ms": 30}]}
//
// A scenario that cannot mean what it says is refused with its place named
// ("steps[2].key: 37 is not a key (1..36)"), never run with a guess: a member this reader does
// not know, a number out of its range, a step after the end of the run, a keypad the site does
// not have.
#include <QByteArray>
#include <QString>

#include <vector>

#include "runtime/Runtime.h"

namespace qz {

// A scenario file is text written by hand; anything this large is not one.
constexpr qint64 kMaxScenarioFileSize = 16 * 1024 * 1024;
// The longest run a scenario asks for: a week of keypad time.
constexpr rt::TimeMs kMaxScenarioMs = 7LL * 24 * 60 * 60 * 1000;

// Reads `json` into `scenario` (left as it was on failure). `siteIds` are the IDs of the site's
// keypads in site order: a "keypad" member must name one of them, and may be left out only when
// the site has one keypad (or for "power_on", which then powers every keypad).
bool ReadScenario(const QByteArray& json, const std::vector<int>& siteIds, rt::Scenario& scenario,
                  QString* error);

// The file at `path` through ReadScenario; a message starts with the path. Unreadable: the file
// cannot be read (missing, a folder, too large); Refused: ReadScenario refused what it holds.
enum class ScenarioLoad { Loaded, Unreadable, Refused };
ScenarioLoad LoadScenario(const QString& path, const std::vector<int>& siteIds,
                          rt::Scenario& scenario, QString* error);

} // namespace qz
