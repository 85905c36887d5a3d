// Over many generated projects: every RS232 line of a run carries exactly the data area of the
// same action in the upload's event frames, and every IR line the code area.
#include <gtest/gtest.h>

#include <random>

#include "RuntimeTestSupport.h"
#include "model/KvqEventStr.h"
#include "model/Text.h"
#include "model/UploadPlan.h"

namespace {

using namespace rtest;
using qz::rt::Step;

// Each byte has one chance in ten of being 0x80 to 0xFF and one in ten of being a colon; otherwise
// it is a printable non-space character from 0x21 to 0x7E. A length of 0 gives an empty string.
std::string RandomBytes(std::mt19937& rng, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) {
        // Mostly printable, some 8-bit bytes and colons, which shift nothing in the last field.
        const int pick = static_cast<int>(rng() % 10);
        s += pick == 0   ? static_cast<char>(0x80 + rng() % 0x80)
             : pick == 1 ? ':'
                         : static_cast<char>(0x21 + rng() % 0x5e);
    }
    return s;
}

std::string RandomHex(std::mt19937& rng, int digits) {
    static const char* const hex = "0123456789abcdefABCDEF ";
    std::string s;
    for (int i = 0; i < digits; ++i) {
        // The table has 23 characters, the space included, so rng() % 23 reaches all of them, and
        // codes can carry spaces and upper-case digits.
        s += hex[rng() % 23];
    }
    return s;
}

std::string RandomAction(std::mt19937& rng) {
    // A draw of 0 builds an IR action and 1 a relay action, while both 2 and 3 build an RS232
    // action, so RS232 makes up about half of the actions.
    switch (rng() % 4) {
    case 0: {
        qz::IrAction a;
        a.libName = "TV";
        a.function = "F";
        a.port = static_cast<int>(rng() % 3);
        a.carrier = static_cast<int>(rng() % 2);
        // One code in four is 99 'F' characters. The rest have an even length from 0 to 198; a
        // draw of 37, for example, gives 74 characters.
        a.code = rng() % 4 == 0 ? std::string(99, 'F') : RandomHex(rng, 2 * (rng() % 100));
        return a.ToActionText();
    }
    case 1: {
        qz::RelayAction a;
        a.port = static_cast<int>(rng() % 3);
        a.action = static_cast<int>(rng() % 2);
        return a.ToActionText();
    }
    default: {
        qz::Rs232Action a;
        a.format = static_cast<int>(rng() % 2);
        a.endChar = static_cast<int>(rng() % 3);
        // A nonzero format gets up to 79 characters from the hex table, and format 0 gets up to 39
        // bytes from RandomBytes.
        a.data = a.format ? RandomHex(rng, static_cast<int>(rng() % 80))
                          : RandomBytes(rng, static_cast<int>(rng() % 40));
        a.port = static_cast<int>(rng() % 3);
        a.baudRate = qz::kBaudRateEntries[rng() % 8];
        a.dataBit = static_cast<int>(rng() % 2);
        a.stopBit = static_cast<int>(rng() % 3);
        a.parity = static_cast<int>(rng() % 3);
        a.repeat.active = static_cast<int>(rng() % 2);
        a.repeat.count = 1 + static_cast<int>(rng() % 3);
        a.repeat.delay = static_cast<int>(rng() % 3);
        return a.ToActionText();
    }
    }
}

// The record numbered `row` in an event frame, found by its number and the record itself.
std::string RecordInFrame(const std::string& frame, const std::string& text, int row) {
    // The record is looked for as FormatNumber(row, 2) followed by the encoded text, starting past
    // the frame's first 19 bytes. It is returned without its number, and an empty string means no
    // match.
    const std::string record = qz::CKvqEventStr::EncodeToBytes(text);
    const std::string numbered = qz::FormatNumber(row, 2) + record;
    return frame.find(numbered, 19) != std::string::npos ? record : std::string();
}

TEST(WireProperty, EverySendCarriesTheRecordOfTheUpload) {
    // A fixed seed makes every run generate the same 150 projects, so the project number printed
    // with a failure identifies the case.
    std::mt19937 rng(20261211);
    int uartLines = 0;
    int irLines = 0;
    for (int project = 0; project < 150; ++project) {
        qz::Configuration c = Keypad(1, static_cast<int>(rng() % 3));
        std::vector<Step> steps{Do(0, Step::Do::PowerOn)};
        const int keys = qz::NormalKeyCount(c.deviceModel);
        for (int key = 1; key <= keys; ++key) {
            if (rng() % 3 == 0) {
                continue;
            }
            std::vector<std::string> texts;
            const int count = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < count; ++i) {
                texts.push_back(RandomAction(rng));
            }
            Add(c, key, qz::kFamilyKey, static_cast<int>(rng() % 2), 0, texts);
            // Key k is pressed at k * 10000 ms and released 100 ms later; key 3, for example, is
            // pressed at 30000 and released at 30100. With six keys the scenario ends at 80000,
            // past the last release.
            steps.push_back(Do(key * 10000, Step::Do::Press, key));
            steps.push_back(Do(key * 10000 + 100, Step::Do::Release, key));
        }
        qz::rt::Scenario sc;
        sc.untilMs = (keys + 2) * 10000;
        sc.steps = steps;
        const qz::UploadPlan plan = qz::BuildUploadPlan(c);
        for (const qz::rt::TraceLine& line : qz::rt::Run({c}, sc)) {
            if (line.kind != qz::rt::TraceLine::Kind::Action ||
                (line.mnemonic != "UART" && line.mnemonic != "INFR")) {
                continue;
            }
            const qz::PlannedFrame* frame = nullptr;
            for (const qz::PlannedFrame& f : plan.frames) {
                // Trace lines number keys from 1, while planned frames number them from 0. If
                // several frames match, the last one is kept.
                if (f.kind == qz::PlannedFrame::Event && f.key == line.key - 1 &&
                    f.slot == line.slot) {
                    frame = &f;
                }
            }
            ASSERT_NE(frame, nullptr) << project << " key " << line.key;
            // The trace numbers rows from 1, so the text is read at row - 1, while RecordInFrame
            // takes the row itself.
            const std::string& text =
                c.keys[static_cast<size_t>(line.key - 1)]
                    .slots[static_cast<size_t>(line.slot)][static_cast<size_t>(line.row - 1)];
            const std::string record = RecordInFrame(frame->bytes, text, line.row);
            ASSERT_FALSE(record.empty()) << project << ": " << text;
            if (line.mnemonic == "UART") {
                // Two characters at offset 16 give the decimal length of the data area, which
                // starts at offset 18. A length of 05 compares record bytes 18 to 22.
                const int length = std::stoi(record.substr(16, 2));
                EXPECT_EQ(Hex(line.bytes), Hex(record.substr(18, static_cast<size_t>(length))))
                    << project << ": " << text;
                ++uartLines;
            } else {
                // IR takes up to 99 characters from offset 18; substr stops early at the end of a
                // shorter record.
                EXPECT_EQ(Hex(line.bytes), Hex(record.substr(18, 99))) << project << ": " << text;
                ++irLines;
            }
        }
    }
    // The generator really reached both kinds, many times.
    EXPECT_GT(uartLines, 500);
    EXPECT_GT(irLines, 100);
}

} // namespace
