// corvane-sim: a simulated aircraft on a pseudo-terminal, reachable by the
// station as a numbered port.
#include "Simulator.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Set by the stop-signal handler and read by the flight loop, which then ends and lets the port be
// closed.
std::atomic<bool> stopRequested {false};
// The port link and its owner note, for the fatal-signal handler, which may
// only unlink them.
char linkPath[4096];
// Plain arrays, filled before the fatal handler is installed, so the handler reads them without
// touching std::string; an empty first character means nothing to unlink.
char notePath[4096];

// Only sets the flag; the link is removed later when the simulator closes its port on the way out.
void onSignal(int) { stopRequested = true; }

// A crash must not leave the link naming a terminal number that the next
// program on the machine will be given.
void onFatalSignal(int signal)
{
    if (linkPath[0])
        unlink(linkPath);
    if (notePath[0])
        unlink(notePath);
    // Restoring the default action and raising the signal again ends the process with the original
    // signal once the link is gone.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void usage()
{
    std::fprintf(stderr,
                 "usage: corvane-sim [options]\n"
                 "  --port COMn        port name the station opens (default COM1)\n"
                 "  --ports-dir DIR    folder of the station's port links (default ./ports)\n"
                 "  --speed K          run K times faster than real time (default 1)\n"
                 "  --duration S       fly S simulated seconds, then stop sending\n"
                 "  --linger S         stay connected S seconds after the flight (default 2)\n"
                 "  --wait-uplink      start flying when the station sends its first frame\n"
                 "  --baud B           radio line rate in bit/s; 0 sends without pacing (default 115200)\n"
                 "  --chunky           write the stream in random pieces of 1 to 48 bytes at the line rate\n"
                 "  --seed N           seed of the model's noise (default 1)\n"
                 "  --silent           answer no command (no acknowledgements, no read-backs)\n"
                 "  --drop-acks K      leave the next K acknowledgements unsent\n"
                 "  --corrupt F        flip a bit in a share F (0..1) of the bytes sent\n"
                 "  --verbose          report frames from the station\n"
                 "  --write-log FILE   write the flight (--duration, default an hour) as a flight log; no port\n");
}

// The whole text must parse: "12x" and "" are rejected.
bool parseNumber(const char *text, double &out)
{
    char *end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

} // namespace

int main(int argc, char **argv)
{
    sim::SimOptions options;
    std::string logPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options that take a value fail without one and fall through to usage.
        const bool hasValue = i + 1 < argc;
        double number = 0;
        if (arg == "--port" && hasValue) {
            options.portName = argv[++i];
        } else if (arg == "--ports-dir" && hasValue) {
            options.portsFolder = argv[++i];
        } else if (arg == "--speed" && hasValue && parseNumber(argv[++i], number) && number > 0) {
            options.speed = number;
        } else if (arg == "--duration" && hasValue && parseNumber(argv[++i], number)) {
            options.duration = number;
        } else if (arg == "--linger" && hasValue && parseNumber(argv[++i], number) && number >= 0) {
            options.linger = number;
        } else if (arg == "--baud" && hasValue && parseNumber(argv[++i], number) && number >= 0) {
            // Fractions are truncated: 9600.7 becomes 9600.
            options.baud = static_cast<int>(number);
        } else if (arg == "--seed" && hasValue && parseNumber(argv[++i], number) && number >= 0) {
            options.seed = static_cast<unsigned>(number);
        } else if (arg == "--chunky") {
            options.chunky = true;
        } else if (arg == "--wait-uplink") {
            options.waitUplink = true;
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--drop-acks" && hasValue && parseNumber(argv[++i], number) && number >= 0) {
            options.dropAcks = static_cast<int>(number);
        } else if (arg == "--corrupt" && hasValue && parseNumber(argv[++i], number) && number >= 0 && number <= 1) {
            options.corrupt = number;
        } else if (arg == "--write-log" && hasValue) {
            logPath = argv[++i];
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            usage();
            return 2;
        }
    }
    // The name must begin with COM and hold no slash, so the link stays inside the ports folder.
    if (options.portName.rfind("COM", 0) != 0 || options.portName.find('/') != std::string::npos) {
        std::fprintf(stderr, "corvane-sim: the port name must look like COM1\n");
        return 2;
    }

    // Log mode opens no port, so it needs no signal handling.
    if (!logPath.empty()) {
        sim::Simulator simulator(options, stdout);
        return simulator.writeLog(logPath);
    }

    struct sigaction action {};
    action.sa_handler = onSignal;
    // Every signal that would end the process and can be caught ends the
    // flight instead, which removes the link.
    for (int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ})
        sigaction(signal, &action, nullptr);
    // With SIGPIPE ignored, a failed write returns an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    sim::Simulator simulator(options, stdout);
    std::string error;
    if (!simulator.open(error)) {
        std::fprintf(stderr, "corvane-sim: %s\n", error.c_str());
        return 1;
    }
    // Copied after open succeeds and before the fatal handlers are installed, so a handler never
    // sees them half-filled.
    std::snprintf(linkPath, sizeof linkPath, "%s", simulator.linkPath().c_str());
    std::snprintf(notePath, sizeof notePath, "%s", simulator.notePath().c_str());
    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    // These handlers cannot return safely, so they remove the link and note directly instead of
    // waiting for the flight loop.
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP})
        sigaction(signal, &fatal, nullptr);
    simulator.announce();
    // run returns 0; the simulator's destruction then closes the port and removes the link.
    return simulator.run(stopRequested);
}
