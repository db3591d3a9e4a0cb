#include "net/SlaveCommandLine.h"

#include "net/SocketHelpers.h"

#include <tclap/CmdLine.h>

#include <algorithm>
#include <iostream>
#include <sstream>

namespace slaveCommandLineDetail
{
constexpr int lineWidth = 75;
const char* const hiddenNames[] = {"daemon-port", "daemon-info-request", "render-kitedb-material"};

const char* const parseErrorHeader = "There was an error parsing the command-line arguments:\n\n";
const char* const noAddressMessage = "No valid master address specified on the command line.";
const char* const noPortMessage = "No valid master port specified on the command line.";
const char* const outOfCoreMessage = "Out of core rendering limits should be given as ramlimit,headroom.";

// A decimal number and nothing but white space after it; a sign is refused, since stream
// extraction would wrap "-1" around to a huge limit.
bool readByteCount(const std::string& token, uint64_t& out)
{
    if (token.find('-') != std::string::npos)
        return false;
    std::istringstream stream(token);
    uint64_t value = 0;
    if (!(stream >> value))
        return false;
    stream >> std::ws;
    if (!stream.eof())
        return false;
    out = value;
    return true;
}

std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start))
    {
        tokens.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < text.size())
        tokens.push_back(text.substr(start));
    return tokens;
}

// True when the text is usable; the limits stay 0 where a token fails.
bool readOutOfCoreLimits(const std::string& text, SlaveCommandLine& result)
{
    const std::vector<std::string> tokens = splitAtCommas(text);
    if (tokens.empty() || tokens.size() > 2)
        return false;
    if (!readByteCount(tokens[0], result.outOfCoreRamLimit))
        return false;
    return tokens.size() < 2 || readByteCount(tokens[1], result.outOfCoreGpuHeadroom);
}
} // namespace slaveCommandLineDetail

bool CommandLineOutput::isHidden(const TCLAP::Arg& argument)
{
    const std::string& name = argument.getName();
    return std::any_of(std::begin(slaveCommandLineDetail::hiddenNames), std::end(slaveCommandLineDetail::hiddenNames),
                       [&](const char* hidden) { return name == hidden; });
}

void CommandLineOutput::spacePrint(std::ostream& out, const std::string& text, int width, int indent,
                                   int secondLineOffset)
{
    const int length = int(text.size());
    if (length + indent <= width || width <= 0)
    {
        out << std::string(size_t(std::max(indent, 0)), ' ') << text << '\n';
        return;
    }
    int allowed = width - indent;
    int start = 0;
    const auto at = [&](int index) { return index < length ? text[size_t(index)] : '\0'; };
    while (start < length)
    {
        int piece = std::min(length - start, allowed);
        if (piece == allowed)
            while (piece >= 0 && at(start + piece) != ' ' && at(start + piece) != ',' && at(start + piece) != '|')
                --piece;
        if (piece <= 0)
            piece = allowed;
        for (int i = 0; i < piece; ++i)
            if (at(start + i) == '\n')
                piece = i + 1;
        out << std::string(size_t(std::max(indent, 0)), ' ');
        if (start == 0)
        {
            indent += secondLineOffset;
            allowed -= secondLineOffset;
        }
        out << text.substr(size_t(start), size_t(std::max(0, std::min(piece, length - start)))) << '\n';
        while (at(start + piece) == ' ' && start < length)
            ++start;
        start += piece;
    }
}

std::string CommandLineOutput::shortUsage(TCLAP::CmdLineInterface& commandLine)
{
    const std::string program = commandLine.getProgramName();
    TCLAP::XorHandler& xorHandler = commandLine.getXorHandler();
    std::string line = program + " ";
    for (const std::vector<TCLAP::Arg*>& group : xorHandler.getXorList())
    {
        line += " {";
        for (const TCLAP::Arg* argument : group)
            line += argument->shortID() + "|";
        line.back() = '}';
    }
    for (const TCLAP::Arg* argument : commandLine.getArgList())
        if (!xorHandler.contains(argument) && !isHidden(*argument))
            line += " " + argument->shortID();
    const int secondLineOffset = std::min(int(program.size()) + 2, slaveCommandLineDetail::lineWidth / 2);
    std::ostringstream out;
    spacePrint(out, line, slaveCommandLineDetail::lineWidth, 3, secondLineOffset);
    return out.str();
}

std::string CommandLineOutput::longUsage(TCLAP::CmdLineInterface& commandLine)
{
    constexpr int width = slaveCommandLineDetail::lineWidth;
    TCLAP::XorHandler& xorHandler = commandLine.getXorHandler();
    std::ostringstream out;
    for (const std::vector<TCLAP::Arg*>& group : xorHandler.getXorList())
    {
        for (size_t i = 0; i < group.size(); ++i)
        {
            spacePrint(out, group[i]->longID(), width, 3, 3);
            spacePrint(out, group[i]->getDescription(), width, 5, 0);
            if (i + 1 < group.size())
                spacePrint(out, "-- OR --", width, 9, 0);
        }
        out << "\n\n";
    }
    for (const TCLAP::Arg* argument : commandLine.getArgList())
        if (!xorHandler.contains(argument) && !isHidden(*argument))
        {
            spacePrint(out, argument->longID(), width, 3, 3);
            spacePrint(out, argument->getDescription(), width, 5, 0);
            out << '\n';
        }
    out << '\n';
    spacePrint(out, commandLine.getMessage(), width, 3, 0);
    return out.str();
}

void CommandLineOutput::usage(TCLAP::CmdLineInterface& commandLine)
{
    keptText = "\nUSAGE: \n\n" + shortUsage(commandLine) + "\n\nWhere: \n\n" + longUsage(commandLine) + "\n";
}

void CommandLineOutput::version(TCLAP::CmdLineInterface& commandLine)
{
    keptText = "\n\n  version: " + commandLine.getVersion() + "\n\n";
}

void CommandLineOutput::failure(TCLAP::CmdLineInterface& commandLine, TCLAP::ArgException& error)
{
    keptText = "PARSE ERROR: " + error.argId() + "\n" + std::string(13, ' ') + error.error() + "\n\n";
    if (commandLine.hasHelpAndVersion())
        std::cerr << "Brief USAGE: \n"
                  << shortUsage(commandLine) << "\nFor complete USAGE and HELP type: \n   "
                  << commandLine.getProgramName() << " --help\n\n";
    throw TCLAP::ExitException(1);
}

bool parseSlaveCommandLine(SlaveCommandLine& result, std::vector<std::string>& arguments, std::string& message)
{
    using namespace slaveCommandLineDetail;
    TCLAP::CmdLine commandLine("VazivuDodaro network slave", ' ', "2.25", true);
    CommandLineOutput output;
    commandLine.setOutput(&output);
    commandLine.setExceptionHandling(false);

    TCLAP::ValueArg<std::string> address("a", "net-master-address", "Network master network address (slave only)",
                                         false, "", "network-address", commandLine);
    TCLAP::ValueArg<uint16_t> port("p", "net-master-port", "Network master port (slave only)", false, 0,
                                   "network-port", commandLine);
    TCLAP::ValueArg<uint16_t> daemonPort("", "daemon-port",
                                         "The port on which the daemon listens for the slave's heartbeat", false, 0,
                                         "network-port", commandLine);
    TCLAP::SwitchArg daemonInfo("", "daemon-info-request",
                                "Makes slave send some info to the daemon and closes immediately (slave only)",
                                commandLine, false);
    TCLAP::SwitchArg netTest("", "net-test", "Test the local network and closes Zizuza afterwards", commandLine, false);
    TCLAP::ValueArg<std::string> outOfCore(
        "", "out-of-core",
        "Two sizes expressed in bytes: the maximal amount of out of core memory, and the GPU headroom.", false, "",
        "limit", commandLine);
    TCLAP::ValueArg<std::string> alias("", "alias", "The alias used to identify the slave", false, "", "string",
                                       commandLine);
    TCLAP::MultiArg<int32_t> gpus("g", "gpu", "add GPU device to use for rendering (0 = first)", false, "int",
                                  commandLine);

    result.exitRequested = false;
    message.clear();
    try
    {
        commandLine.parse(arguments);
    }
    catch (TCLAP::ArgException& error)
    {
        output.usage(commandLine);
        message = parseErrorHeader + error.error() + " " + error.argId() + "\n" + output.text();
        return false;
    }
    catch (TCLAP::ExitException&)
    {
        message = output.text();
        result.exitRequested = true;
        return false;
    }

    uint32_t masterAddress = 0;
    if (!address.isSet() || !parseIpv4(address.getValue(), masterAddress))
    {
        message = noAddressMessage;
        return false;
    }
    result.masterAddress = masterAddress;
    if (!port.isSet())
    {
        message = noPortMessage;
        return false;
    }
    result.masterPort = port.getValue();
    result.daemonPort = daemonPort.getValue();
    result.daemonInfoRequest = daemonInfo.getValue();
    result.netTest = netTest.getValue();
    result.alias = alias.getValue();
    result.outOfCoreRamLimit = 0;
    result.outOfCoreGpuHeadroom = 0;
    if (outOfCore.isSet() && !readOutOfCoreLimits(outOfCore.getValue(), result))
    {
        result.outOfCoreRamLimit = 0;
        result.outOfCoreGpuHeadroom = 0;
        message = outOfCoreMessage;
    }
    result.gpus = gpus.getValue();
    return true;
}
