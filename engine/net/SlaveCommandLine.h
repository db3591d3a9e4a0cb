#pragma once
// The command line of a network render slave: where the master is, the daemon's heartbeat
// port, the one-shot modes, out-of-core limits, the slave's alias and its GPUs. TCLAP parses
// it; CommandLineOutput keeps TCLAP's texts for the caller instead of printing them and hides
// the daemon options from the usage.

#include <cstdint>
#include <string>
#include <vector>

#include <tclap/Arg.h>
#include <tclap/CmdLineOutput.h>

struct SlaveCommandLine
{
    bool exitRequested = false; // the message is the help or version text
    std::vector<int32_t> gpus;
    uint32_t masterAddress = 0; // first octet in the top byte
    uint16_t masterPort = 0;
    uint16_t daemonPort = 0;
    bool daemonInfoRequest = false;
    bool netTest = false;
    uint64_t outOfCoreRamLimit = 0;
    uint64_t outOfCoreGpuHeadroom = 0;
    std::string alias;
};

class CommandLineOutput : public TCLAP::CmdLineOutput
{
public:
    void usage(TCLAP::CmdLineInterface& commandLine) override;
    void version(TCLAP::CmdLineInterface& commandLine) override;
    // Keeps the failure text, writes the brief usage to standard error and requests exit 1.
    void failure(TCLAP::CmdLineInterface& commandLine, TCLAP::ArgException& error) override;

    const std::string& text() const { return keptText; }

    // TCLAP's line breaking: width, indent, and the extra indent of every line after the first.
    static void spacePrint(std::ostream& out, const std::string& text, int width, int indent, int secondLineOffset);
    static bool isHidden(const TCLAP::Arg& argument);

private:
    static std::string shortUsage(TCLAP::CmdLineInterface& commandLine);
    static std::string longUsage(TCLAP::CmdLineInterface& commandLine);

    std::string keptText;
};

// False with the message when the record is unusable or only help or version was asked for;
// true with an empty message, or with the out-of-core warning. arguments[0] is the program
// name (TCLAP removes it while parsing).
bool parseSlaveCommandLine(SlaveCommandLine& result, std::vector<std::string>& arguments, std::string& message);
