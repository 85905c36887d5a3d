// simulate: runs projects on the keypad model over a scenario and prints the timed trace.
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

#include "CliPaths.h"
#include "Commands.h"
#include "library/Scenario.h"
#include "library/TraceFormat.h"
#include "model/Configuration.h"
#include "runtime/Runtime.h"
#include "store/ProjectJson.h"

namespace qzctl {

namespace {

// The synopsis alone is the error help; with the description it makes the --help text.
const char kSynopsis[] =
    "usage: qzctl simulate [--scenario FILE] [--json] [--assume ID=CHOICE]... [--sensitivity]\n"
    "                      PROJECT...\n";
const char kDescription[] =
    "Runs the projects (.qzp or .json; several form a site, keyed by their ID) on a model of\n"
    "the keypad and prints what happens, one line each, in time order. Without --scenario a\n"
    "power-on alone runs. --assume switches an open point of the model to another choice\n"
    "(A1=parallel, A2=3000 ...); --sensitivity adds the lines that differ under each other\n"
    "choice of A1, A7 and A13 (\"-\" this run only, \"+\" under that choice only); with --json\n"
    "each of those is one object with \"sensitivity\", \"choice\", \"only_base\" and\n"
    "\"only_variant\". Choices with several parts take commas: A7=skip-self,2000.\n"
    "  --scenario FILE     the JSON scenario: until_ms, steps, peers (see the README)\n"
    "  --json              one JSON object per trace line\n"
    "  --assume ID=CHOICE  another choice for one open point of the model (repeatable)\n"
    "  --sensitivity       after the trace, the lines that differ under the other choices\n"
    "                      of A1, A7 and A13\n"
    "Exit status 0 when the run was made; 1 when a project or the scenario cannot be read; 2\n"
    "for bad arguments, a damaged project or a refused scenario.\n";

// With no reason only the synopsis and the pointer to --help are printed; every path returns
// kBadInput.
int Usage(const QString& why = {}) {
    if (!why.isEmpty()) {
        std::fprintf(stderr, "qzctl: %s\n", Local(why).constData());
    }
    std::fputs(kSynopsis, stderr);
    std::fputs("(qzctl simulate --help: what it does, and the assumptions)\n", stderr);
    return kBadInput;
}

// As `qzctl check` reads a project: kFailed when the file cannot be read, kBadInput when it is
// damaged.
int LoadSiteProject(const QString& path, qz::Configuration& config) {
    QString error;
    const qz::LoadStatus status = qz::LoadProjectAny(path, config, &error);
    if (status == qz::LoadStatus::Loaded) {
        return kOk;
    }
    std::fprintf(stderr, "qzctl: %s\n", Local(error).constData());
    // Unreadable maps to kFailed, and any other status that is not Loaded to kBadInput.
    return status == qz::LoadStatus::Unreadable ? kFailed : kBadInput;
}

// The assumptions a run can be given, each with its choices, the default first.
void PrintAssumptions() {
    std::fputs("\nassumptions (ID: the open point: its choices, the default first):\n", stdout);
    // One row per assumption, its choices joined by commas; a point that takes a number adds the
    // ms form, and one with neither says so.
    for (const qz::rt::AssumptionInfo& a : qz::rt::AssumptionTable()) {
        std::string choices;
        for (const std::string& c : a.choices) {
            choices += (choices.empty() ? "" : ", ") + c;
        }
        if (a.takesNumber) {
            // E.g. choices a and b with takesNumber print "a, b, or a number of ms"; with no
            // choices only "a number of ms".
            choices += choices.empty() ? "a number of ms" : ", or a number of ms";
        }
        // %-4s pads the ID to four columns so the points line up.
        std::printf("  %-4s %s: %s\n", a.id.c_str(), a.point.c_str(),
                    choices.empty() ? "(no other choice)" : choices.c_str());
    }
}

void PutLine(const std::string& line) {
    // fwrite with the size writes the whole line, even one holding a NUL byte where fputs would
    // stop.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

std::string JsonLines(const std::vector<qz::rt::TraceLine>& lines) {
    std::string out = "[";
    for (const qz::rt::TraceLine& line : lines) {
        // out.size() > 1 means something follows "[", so ", " goes only between items: two lines
        // give "[x, y]", none gives "[]".
        out += (out.size() > 1 ? ", " : "") + qz::TraceJson(line);
    }
    return out + ']';
}

void PrintSensitivity(const std::vector<qz::rt::Difference>& differences, bool json) {
    for (const qz::rt::Difference& d : differences) {
        if (json) {
            // In JSON each difference is one object whatever its count, even when both lists are
            // empty.
            PutLine("{\"sensitivity\": " + qz::JsonString(d.id) + ", \"choice\": " +
                    qz::JsonString(d.choice) + ", \"only_base\": " + JsonLines(d.onlyBase) +
                    ", \"only_variant\": " + JsonLines(d.onlyVariant) + '}');
            continue;
        }
        const std::string choice = d.id + '=' + d.choice;
        // Lines of both sides are counted: 2 only in this run and 1 only under the choice print "3
        // lines differ".
        const std::size_t count = d.onlyBase.size() + d.onlyVariant.size();
        if (!count) {
            PutLine("sensitivity " + choice + ": no line differs");
            continue;
        }
        PutLine("sensitivity " + choice + ": " + std::to_string(count) + " line" +
                (count == 1 ? "" : "s") + " differ (- this run only, + with " + choice + " only)");
        for (const qz::rt::TraceLine& line : d.onlyBase) {
            PutLine("- " + qz::TraceText(line));
        }
        for (const qz::rt::TraceLine& line : d.onlyVariant) {
            PutLine("+ " + qz::TraceText(line));
        }
    }
}

} // namespace

int CmdSimulate(int argc, char** argv) {
    QStringList args{QStringLiteral("qzctl simulate")};
    for (int i = 0; i < argc; ++i) {
        args << ArgPath(argv[i]); // every byte of a path kept
    }
    QCommandLineParser parser;
    const QCommandLineOption scenarioOption(
        QStringLiteral("scenario"), QStringLiteral("the scenario file"), QStringLiteral("FILE"));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("each line one JSON object"));
    const QCommandLineOption assumeOption(QStringLiteral("assume"),
                                          QStringLiteral("another choice of an assumption"),
                                          QStringLiteral("ID=CHOICE"));
    const QCommandLineOption sensitivityOption(QStringLiteral("sensitivity"),
                                               QStringLiteral("the lines that differ per choice"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("this text"));
    parser.addOptions({scenarioOption, jsonOption, assumeOption, sensitivityOption, helpOption});
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project files"),
                                 QStringLiteral("PROJECT..."));
    if (!parser.parse(args)) {
        return Usage(parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        std::fputs(kSynopsis, stdout);
        std::fputs(kDescription, stdout);
        PrintAssumptions();
        return kOk;
    }
    // A repeated option is accepted by QCommandLineParser, so a second --scenario is refused here
    // instead of one silently winning.
    if (parser.values(scenarioOption).size() > 1) {
        return Usage(QStringLiteral("one --scenario at most"));
    }
    const QStringList projects = parser.positionalArguments();
    if (projects.isEmpty()) {
        return Usage();
    }

    qz::rt::Assumptions assumptions;
    for (const QString& assume : parser.values(assumeOption)) {
        const qsizetype eq = assume.indexOf(QLatin1Char('='));
        // eq <= 0 refuses both a missing '=' (-1) and an empty ID such as "=x" (0); an empty
        // choice after '=' is passed on for ApplyAssumption to judge.
        if (eq <= 0) {
            std::fprintf(stderr, "qzctl: --assume %s: not ID=CHOICE\n", Local(assume).constData());
            return kBadInput;
        }
        // ApplyAssumption returns an empty string when the choice was taken and the reason
        // otherwise; later --assume values apply on top of earlier ones.
        const std::string why = qz::rt::ApplyAssumption(assumptions, assume.left(eq).toStdString(),
                                                        assume.mid(eq + 1).toStdString());
        if (!why.empty()) {
            std::fprintf(stderr, "qzctl: --assume %s: %s\n", Local(assume).constData(),
                         why.c_str());
            return kBadInput;
        }
    }

    // Sized up front so each project loads into its own slot; ids keeps their ID numbers in the
    // same order for the scenario.
    std::vector<qz::Configuration> site(static_cast<std::size_t>(projects.size()));
    std::vector<int> ids;
    for (qsizetype i = 0; i < projects.size(); ++i) {
        // Any nonzero status from LoadSiteProject ends the command with that status, at the first
        // project that fails.
        if (const int status = LoadSiteProject(projects[i], site[static_cast<std::size_t>(i)])) {
            return status;
        }
        ids.push_back(site[static_cast<std::size_t>(i)].idNumber);
    }

    qz::rt::Scenario scenario;
    if (parser.isSet(scenarioOption)) {
        QString error;
        // The site's IDs let the scenario name its keypads; unreadable gives kFailed, refused
        // gives kBadInput.
        switch (qz::LoadScenario(parser.value(scenarioOption), ids, scenario, &error)) {
        case qz::ScenarioLoad::Loaded:
            break;
        case qz::ScenarioLoad::Unreadable:
            std::fprintf(stderr, "qzctl: %s\n", Local(error).constData());
            return kFailed;
        case qz::ScenarioLoad::Refused:
            std::fprintf(stderr, "qzctl: %s\n", Local(error).constData());
            return kBadInput;
        }
    } else {
        scenario.steps.push_back(qz::rt::Step{}); // a power-on of every keypad at 0 ms
    }

    const bool json = parser.isSet(jsonOption);
    // The trace from Run is printed in its own order, one line each, as text or JSON.
    for (const qz::rt::TraceLine& line : qz::rt::Run(site, scenario, assumptions)) {
        PutLine(json ? qz::TraceJson(line) : qz::TraceText(line));
    }
    if (parser.isSet(sensitivityOption)) {
        // Sensitivity reruns the same site and scenario from the same assumptions, so the
        // differences are against the trace just printed.
        PrintSensitivity(qz::rt::Sensitivity(site, scenario, assumptions), json);
    }
    return kOk;
}

} // namespace qzctl
