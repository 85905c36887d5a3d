// qzctl: the headless tool. Dispatches to one function per command.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "Output.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* help; // its line in the list of commands
    // Its whole help: `qzctl help NAME`, `qzctl NAME --help`. Without one, the command is asked
    // itself ("NAME --help").
    const char* usage;
};

const Command kCommands[] = {
    {"encode", qzctl::CmdEncode, "encode [--hex] TEXT      action record of one action text",
     qzctl::kEncodeUsage},
    {"summary", qzctl::CmdSummary, "summary TEXT             display name, a tab, the summary",
     qzctl::kSummaryUsage},
    // (file commands)
    {"show", qzctl::CmdShow, "show FILE                listing of a .qzp, .json, .irr or .rss file",
     qzctl::kShowUsage},
    {"convert", qzctl::CmdConvert, "convert IN OUT           project file <-> JSON, by extension",
     qzctl::kConvertUsage},
    {"frames", qzctl::CmdFrames, "frames [--list] [-o OUT] PROJECT  the bytes an upload sends",
     qzctl::kFramesUsage},
    {"check", qzctl::CmdCheck, "check PROJECT            what an upload should not meet",
     qzctl::kCheckUsage},
    {"simulate", qzctl::CmdSimulate, "simulate [OPTIONS] PROJECT...  the timed trace of a run",
     nullptr},
    // (device-link commands)
    {"sim", qzctl::CmdSim, "sim [OPTIONS]            simulated keypad on a pty", qzctl::kSimUsage},
    {"ports", qzctl::CmdPorts, "ports [--sysfs ROOT]     serial ports, keypad candidates marked",
     qzctl::kPortsUsage},
    {"upload", qzctl::CmdUpload, "upload PROJECT [--port PATH] [--force]  erase the keypad, upload",
     qzctl::kUploadUsage},
    {"clear", qzctl::CmdClear, "clear [--port PATH]      erase everything the keypad holds",
     qzctl::kClearUsage},
    {"send", qzctl::CmdSend, "send --port PATH TEXT    try an RS232 action on a device",
     qzctl::kSendUsage},
    {"learn", qzctl::CmdLearn, "learn --lib NAME --function NAME [--port PATH]  learn one IR code",
     qzctl::kLearnUsage},
    {"report", qzctl::CmdReport, "report PROJECT... [-o FILE]  handover report: .pdf, .html, .csv",
     nullptr},
};

void Usage(FILE* out) {
    std::fputs("usage: qzctl COMMAND [ARGS]\n"
               "       qzctl help COMMAND | qzctl COMMAND --help | qzctl --version\n\ncommands:\n",
               out);
    for (const auto& c : kCommands) {
        std::fprintf(out, "  %s\n", c.help);
    }
}

const Command* Find(const char* name) {
    for (const auto& c : kCommands) {
        if (!std::strcmp(name, c.name)) {
            return &c;
        }
    }
    return nullptr;
}

// Whether the words after a command ask for its help ("--" ends the options).
bool AsksForHelp(int argc, char** argv) {
    for (int i = 0; i < argc && std::strcmp(argv[i], "--"); ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            return true;
        }
    }
    return false;
}

// Whatever a command wrote must have reached its output: a full disk, a closed pipe or a
// closed descriptor turn a success into a failure, with the reason. Checked once here, after the
// command, for every command. What is still buffered tells the reason again on this flush (a
// full disk stays full).
int OutputChecked(int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (flushed && !std::ferror(stdout)) {
        return status;
    }
    qzctl::ReportOutputFault(reason);
    return status == 0 ? 1 : status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
        Usage(argc < 2 ? stderr : stdout);
        return OutputChecked(argc < 2 ? qzctl::kBadInput : qzctl::kOk);
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::fputs("qzctl " QZCTR_VERSION "\n", stdout);
        return OutputChecked(qzctl::kOk);
    }
    if (!std::strcmp(argv[1], "help")) {
        if (argc == 2) {
            Usage(stdout);
            return OutputChecked(qzctl::kOk);
        }
        const Command* c = argc == 3 ? Find(argv[2]) : nullptr;
        if (!c) {
            std::fprintf(stderr, "qzctl: no help for '%s'\n", argv[2]);
            Usage(stderr);
            return qzctl::kBadInput;
        }
        if (!c->usage) {
            char help[] = "--help";
            char* args[] = {help, nullptr};
            return OutputChecked(c->run(1, args));
        }
        std::fputs(c->usage, stdout);
        return OutputChecked(qzctl::kOk);
    }
    if (const Command* c = Find(argv[1])) {
        if (c->usage && AsksForHelp(argc - 2, argv + 2)) {
            std::fputs(c->usage, stdout);
            return OutputChecked(qzctl::kOk);
        }
        return OutputChecked(c->run(argc - 2, argv + 2));
    }
    std::fprintf(stderr, "qzctl: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return qzctl::kBadInput;
}
