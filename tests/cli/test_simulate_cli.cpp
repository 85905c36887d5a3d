// qzctl simulate, run as the user runs it: projects and scenario files in, the trace out.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

#include "CliTestSupport.h"
#include "model/ActionTexts.h"
#include "model/Configuration.h"
#include "store/ProjectJson.h"

namespace {

using qztest::CliRun;

// Puts "simulate" first and encodes each path as the command line takes it; runs in qzctl's
// default folder.
CliRun Simulate(const QStringList& args) {
    QList<QByteArray> raw{"simulate"};
    for (const QString& a : args) {
        raw << QFile::encodeName(a);
    }
    return qztest::Qzctl(raw);
}

// Ports count from 1 here and from 0 in the action, so port 1 is stored as 0.
std::string Uart(const std::string& data, int port) {
    qz::Rs232Action a;
    a.data = data;
    a.endChar = 1; // CR
    a.port = port - 1;
    return a.ToActionText();
}

// Action 0 switches the relay on and 1 switches it off, with ports counted from 1 as in Uart().
std::string Relay(int port, bool on) {
    qz::RelayAction a;
    a.port = port - 1;
    a.action = on ? 0 : 1;
    return a.ToActionText();
}

// The action that passes key `key` on to the keypad with ID `id`.
std::string Loop(int id, int key) {
    qz::LoopAction a;
    a.id = id;
    a.keyNo = key;
    return a.ToActionText();
}

class SimulateCli : public ::testing::Test {
  protected:
    // A test stops here if the temporary folder could not be made, before it writes anything.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Used for both .qzp and .json names; the site test passes one of each to simulate.
    QString Save(const char* name, const qz::Configuration& config) {
        const QString path = m_dir.filePath(name);
        QString error;
        EXPECT_TRUE(qz::SaveProjectAny(path, config, &error)) << error.toStdString();
        return path;
    }

    // Writes raw bytes, truncating, for scenarios and files that are not projects.
    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // Keypad 7: key 1 Press sends "PWR ON" and CR on port 1, then switches relay 1 on; key 1
    // Release switches it off.
    QString Projector() {
        qz::Configuration c;
        c.idNumber = 7;
        // Key index 0 is key 1; the third argument picks Press (0) or Release (1), as the trace's
        // slot 0 and slot 1 show.
        const int press = c.AddEvent(0, qz::kFamilyKey, 0, 0);
        // AddAction gives a negative result when the action is refused, so each added row is
        // checked.
        EXPECT_GE(c.AddAction(0, press, Uart("PWR ON", 1)), 0);
        EXPECT_GE(c.AddAction(0, press, Relay(1, true)), 0);
        const int release = c.AddEvent(0, qz::kFamilyKey, 1, 0);
        EXPECT_GE(c.AddAction(0, release, Relay(1, false)), 0);
        return Save("projector.qzp", c);
    }

    QTemporaryDir m_dir;
};

// One refused command line: its arguments, its exit status and the start of its standard error.
struct Refusal {
    QStringList args;
    int status;
    QByteArray err; // what the standard error starts with
};

TEST_F(SimulateCli, RefusesBadArgumentsAndFilesWithoutARun) {
    const QString project = Projector();
    // Key 37 is outside 1..36, so this scenario fails only when it is read.
    const QString bad = Write("bad.json", R"({"steps": [{"at_ms": 0, "do": "press", "key": 37}]})");
    // Its step names no keypad, which becomes a fault only when two projects form the site.
    const QString noKeypad =
        Write("site.json", R"({"steps": [{"at_ms": 0, "do": "press", "key": 1}]})");
    qz::Configuration other;
    other.idNumber = 8;
    const QString second = Save("second.json", other);
    const QString damaged = Write("damaged.qzp", "not a project");
    const Refusal cases[] = {
        {{}, 2, "usage: qzctl simulate"},
        {{"--bogus", project}, 2, "qzctl: Unknown option 'bogus'.\nusage: qzctl simulate"},
        {{"--scenario"}, 2, "qzctl: Missing value after '--scenario'."},
        {{"--scenario", bad, "--scenario", bad, project}, 2, "qzctl: one --scenario at most"},
        {{"--assume", "A1", project}, 2, "qzctl: --assume A1: not ID=CHOICE\n"},
        {{"--assume", "=queue", project}, 2, "qzctl: --assume =queue: not ID=CHOICE\n"},
        {{"--assume", "A99=queue", project}, 2, "qzctl: --assume A99=queue: "},
        {{"--assume", "A1=sideways", project}, 2, "qzctl: --assume A1=sideways: "},
        {{m_dir.filePath("missing.qzp")}, 1, "qzctl: "},
        {{damaged}, 2, "qzctl: "},
        {{"--scenario", m_dir.filePath("missing.json"), project}, 1, "qzctl: "},
        {{"--scenario", bad, project},
         2,
         "qzctl: " + QFile::encodeName(bad) + ": steps[0].key: 37 is not a key (1..36)\n"},
        {{"--scenario", noKeypad, project, second},
         2,
         "qzctl: " + QFile::encodeName(noKeypad) +
             ": steps[0]: no \"keypad\": the site has 2 keypads (IDs 7, 8)\n"},
    };
    // No refusal may print any trace: standard output stays empty in every case.
    for (const Refusal& c : cases) {
        const CliRun r = Simulate(c.args);
        const std::string args = c.args.join(' ').toStdString();
        EXPECT_EQ(r.status, c.status) << args << "\n" << r.err.toStdString();
        // Only the start is compared, so messages may go on after it, as the --assume cases with a
        // trailing ": " do.
        EXPECT_TRUE(r.err.startsWith(c.err)) << args << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args << "\n" << r.out.toStdString();
    }
}

// The run of the scenario below on Projector(): the send takes 7 bytes x 10 bits at 9600 baud,
// 7.3 ms, so the relay follows at 108 ms.
const char kScenario[] = R"({"until_ms": 1000,
    "steps": [{"at_ms": 0, "do": "power_on"},
              {"at_ms": 100, "do": "press", "key": 1},
              {"at_ms": 300, "do": "release", "key": 1}]})";
// The trace line format: time right-aligned with " ms", the keypad ID in two digits, the line's
// kind, the text, then the assumptions it rests on in brackets.
const char kPowerOn[] =
    "        0 ms  keypad 07  state   power on: LEDs off, relays off, I/O lines "
    "inputs, pages at 1  [A10, A15]\n";

// The whole trace is compared as text, so any change to its columns or order shows here.
TEST_F(SimulateCli, RunsASmallProjectLineForLine) {
    const CliRun r = Simulate({"--scenario", Write("run.json", kScenario), Projector()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(
        r.out.toStdString(),
        std::string(kPowerOn) +
            "      100 ms  keypad 07  event   key 1 slot 0  Press\n"
            "      100 ms  keypad 07  action  key 1 slot 0 Press  #1 UART  sends 7 bytes on "
            "port 1 at 9600 8N1  hex 50 57 52 20 4F 4E 0D\n"
            "      108 ms  keypad 07  action  key 1 slot 0 Press  #2 RELY  relay 1 on  [A18]\n"
            "      108 ms  keypad 07  state   key 1 slot 0 Press  #2 RELY  relay 1 on  [A18]\n"
            "      300 ms  keypad 07  event   key 1 slot 1  Release\n"
            "      300 ms  keypad 07  action  key 1 slot 1 Release  #1 RELY  relay 1 off  "
            "[A18]\n"
            "      300 ms  keypad 07  state   key 1 slot 1 Release  #1 RELY  relay 1 off  "
            "[A18]\n");
}

// With no scenario file, the run is the power-on alone and prints just its state line.
TEST_F(SimulateCli, WithoutAScenarioAPowerOnRuns) {
    const CliRun r = Simulate({Projector()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, kPowerOn);
}

TEST_F(SimulateCli, JsonLinesHoldTheNamedMembers) {
    const QString scenario = Write("run.json", kScenario);
    const QString project = Projector();
    const CliRun r = Simulate({"--json", "--scenario", scenario, project});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 9) << r.out.toStdString(); // eight lines and the end
    EXPECT_TRUE(lines.last().isEmpty());
    QStringList kinds;
    // The last piece after the final line feed is empty and is skipped.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(lines[i], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        QStringList names = o.keys();
        names.sort();
        // Every record carries all eleven members, whether or not its kind uses them.
        EXPECT_EQ(names, QStringList({"assume", "hex", "key", "keypad", "kind", "mnemonic", "port",
                                      "row", "slot", "t_ms", "text"}));
        EXPECT_EQ(o.value("keypad").toInt(), 7);
        EXPECT_TRUE(o.value("assume").isArray());
        kinds << o.value("kind").toString();
    }
    EXPECT_EQ(kinds, QStringList({"state", "event", "action", "action", "state", "event", "action",
                                  "state"}));
    // Index 2 is the UART action, after the power-on state and the Press event.
    const QJsonObject uart = QJsonDocument::fromJson(lines[2]).object();
    EXPECT_EQ(uart.value("t_ms").toInt(), 100);
    EXPECT_EQ(uart.value("key").toInt(), 1);
    EXPECT_EQ(uart.value("slot").toInt(), 0);
    EXPECT_EQ(uart.value("row").toInt(), 1);
    EXPECT_EQ(uart.value("mnemonic").toString(), "UART");
    EXPECT_EQ(uart.value("port").toInt(), 1);
    EXPECT_EQ(uart.value("hex").toString(), "505752204F4E0D"); // "PWR ON" and CR
    EXPECT_EQ(uart.value("assume").toArray(), QJsonArray());
    // The power-on line belongs to no key, so its key member is null rather than missing.
    EXPECT_TRUE(QJsonDocument::fromJson(lines[0]).object().value("key").isNull());
    // The same run gives the same bytes.
    EXPECT_EQ(Simulate({"--json", "--scenario", scenario, project}).out, r.out);
}

TEST_F(SimulateCli, TwoProjectsFormASiteAndAnAssumptionMovesTheLoop) {
    // Key 1 of keypad 3 loops key 9 to keypad 7, whose Virtual event there switches relay 2.
    qz::Configuration panel;
    panel.idNumber = 3;
    // Keypad 3, key 1 Press: one action that loops key 9 to ID 7.
    const int press = panel.AddEvent(0, qz::kFamilyKey, 0, 0);
    EXPECT_GE(panel.AddAction(0, press, Loop(7, 9)), 0);
    qz::Configuration projector;
    projector.idNumber = 7;
    // Key index 8 is key 9, and its Virtual event is what the loop from keypad 3 starts; the trace
    // shows it as slot 36.
    const int slot = projector.AddEvent(8, qz::kFamilyVirtual, 0, 0);
    EXPECT_GE(projector.AddAction(8, slot, Relay(2, true)), 0);
    const QString first = Save("panel.json", panel);
    const QString second = Save("projector.qzp", projector);
    const QString scenario = Write("run.json", R"({"until_ms": 500,
        "steps": [{"at_ms": 0, "do": "power_on"},
                  {"at_ms": 100, "do": "press", "key": 1, "keypad": 3}]})");
    const std::string powerOn3 = "        0 ms  keypad 03  state   power on: LEDs off, relays "
                                 "off, I/O lines inputs, pages at 1  [A10, A15]\n";
    const std::string powerOn7 = kPowerOn;
    const std::string pressed = "      100 ms  keypad 03  event   key 1 slot 0  Press\n"
                                "      100 ms  keypad 03  action  key 1 slot 0 Press  #1 CASD  "
                                "passes key 9 to ID 7  [A8]\n";
    // The three lines keypad 7 prints when the loop arrives, all at time `t`.
    auto looped = [](const char* t) {
        const std::string at = std::string("      ") + t + " ms  keypad 07  ";
        return at + "event   key 9 slot 36  Virtual (loop from ID 3)  [A8, A9]\n" + at +
               "action  key 9 slot 36 Virtual  #1 RELY  relay 2 on  [A18]\n" + at +
               "state   key 9 slot 36 Virtual  #1 RELY  relay 2 on  [A18]\n";
    };
    CliRun r = Simulate({"--scenario", scenario, first, second});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The press at 100 ms plus A8's default 20 ms puts the looped event at 120 ms.
    EXPECT_EQ(r.out.toStdString(), powerOn3 + powerOn7 + pressed + looped("120"));
    // The loop's delivery time is an assumption (A8, 20 ms by default).
    r = Simulate({"--scenario", scenario, "--assume", "A8=50", first, second});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // With A8=50 the same loop arrives at 100 + 50 = 150 ms, and nothing else moves.
    EXPECT_EQ(r.out.toStdString(), powerOn3 + powerOn7 + pressed + looped("150"));
}

TEST_F(SimulateCli, SensitivityPrintsTheLinesThatDifferPerChoice) {
    // Key 1 sends "PWR ON", waits for "OK" on port 1, then switches relay 1 on.
    qz::Configuration c;
    c.idNumber = 7;
    const int press = c.AddEvent(0, qz::kFamilyKey, 0, 0);
    EXPECT_GE(c.AddAction(0, press, Uart("PWR ON", 1)), 0);
    qz::CompareAction compare;
    compare.data = "OK";
    compare.endChar = 1;
    compare.compareMode = 0;
    EXPECT_GE(c.AddAction(0, press, compare.ToActionText()), 0);
    EXPECT_GE(c.AddAction(0, press, Relay(1, true)), 0);
    const QString project = Save("compare.qzp", c);
    // Both runs below use these steps and differ only in whether a peer answers on port 1.
    const char* steps = R"("steps": [{"at_ms": 0, "do": "power_on"},
                                     {"at_ms": 100, "do": "press", "key": 1}])";
    // Nobody answers: whether the relay still switches depends on A7.
    const QString silent = Write("silent.json", QByteArray("{\"until_ms\": 5000, ") + steps + "}");
    CliRun r = Simulate({"--sensitivity", "--scenario", silent, project});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    // Each choice gets a header line starting "sensitivity", followed by the lines that differ, up
    // to the next header.
    const qsizetype header = lines.indexOf(QRegularExpression("^sensitivity A7=skip-self: .*"));
    ASSERT_GE(header, 0) << r.out.toStdString();
    EXPECT_TRUE(lines[header].contains(" differ (- this run only, + with A7=skip-self only)"))
        << lines[header].toStdString();
    QStringList changed;
    for (qsizetype i = header + 1; i < lines.size() && !lines[i].startsWith("sensitivity"); ++i) {
        changed << lines[i];
    }
    // The relay-on action and its state line occur only with A7=skip-self, so exactly two "+"
    // lines name it.
    EXPECT_TRUE(changed.filter(QRegularExpression("^\\+ .*#3 RELY  relay 1 on")).size() == 2)
        << changed.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("sensitivity A13=key-down: no line differs"));
    // The trace itself comes first, as without --sensitivity.
    const CliRun plain = Simulate({"--scenario", silent, project});
    // The sensitivity part is appended after the trace, which stays byte for byte as without the
    // option.
    EXPECT_TRUE(r.out.startsWith(plain.out));
    EXPECT_FALSE(plain.out.contains("sensitivity"));

    // The projector answers "OK": no choice of A7 changes what happens.
    const QString answered =
        Write("answered.json", QByteArray("{\"until_ms\": 5000, ") + steps +
                                   R"(, "peers": [{"port": 1, "on_hex": "50 57 52 20 4F 4E 0D",
                                             "reply_hex": "4F 4B 0D", "after_ms": 30}]})");
    r = Simulate({"--sensitivity", "--json", "--scenario", answered, project});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QStringList choices;
    // In JSON, each choice is a record with members "sensitivity" and "choice", listing the
    // differing lines in only_base and only_variant.
    for (const QByteArray& line : r.out.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains("sensitivity")) {
            choices << o.value("sensitivity").toString() + '=' + o.value("choice").toString();
            EXPECT_EQ(o.value("only_base").toArray(), QJsonArray()) << line.toStdString();
            EXPECT_EQ(o.value("only_variant").toArray(), QJsonArray()) << line.toStdString();
        }
    }
    // Each choice of A1, A7 and A13 is tried in this order, and with the answer given none of them
    // changes a line.
    EXPECT_EQ(choices, QStringList({"A1=parallel", "A1=preempt", "A7=skip-self", "A7=keep-buffer",
                                    "A13=key-down"}));
}

} // namespace
