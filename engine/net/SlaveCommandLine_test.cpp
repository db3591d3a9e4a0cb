#include "net/SlaveCommandLine.h"

#include <gtest/gtest.h>
#include <tclap/CmdLine.h>
#include <tclap/StdOutput.h>

#include <iostream>
#include <sstream>

namespace slaveCommandLineTest
{
const std::string noAddress = "No valid master address specified on the command line.";
const std::string noPort = "No valid master port specified on the command line.";
const std::string outOfCoreWarning = "Out of core rendering limits should be given as ramlimit,headroom.";
const std::string parseErrorHeader = "There was an error parsing the command-line arguments:";

struct Parsed
{
    bool ok = false;
    SlaveCommandLine record;
    std::string message;
};

Parsed parse(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "slave");
    Parsed parsed;
    parsed.ok = parseSlaveCommandLine(parsed.record, arguments, parsed.message);
    return parsed;
}

// What TCLAP's own StdOutput prints for --help of a command line with only the visible options.
std::string standardUsage()
{
    TCLAP::CmdLine commandLine("VazivuDodaro network slave", ' ', "2.25", true);
    TCLAP::StdOutput output;
    commandLine.setOutput(&output);
    commandLine.setExceptionHandling(false);
    TCLAP::ValueArg<std::string> address("a", "net-master-address", "Network master network address (slave only)",
                                         false, "", "network-address", commandLine);
    TCLAP::ValueArg<uint16_t> port("p", "net-master-port", "Network master port (slave only)", false, 0,
                                   "network-port", commandLine);
    TCLAP::SwitchArg netTest("", "net-test", "Test the local network and closes Zizuza afterwards", commandLine, false);
    TCLAP::ValueArg<std::string> outOfCore(
        "", "out-of-core",
        "Two sizes expressed in bytes: the maximal amount of out of core memory, and the GPU headroom.", false, "",
        "limit", commandLine);
    TCLAP::ValueArg<std::string> alias("", "alias", "The alias used to identify the slave", false, "", "string",
                                       commandLine);
    TCLAP::MultiArg<int32_t> gpus("g", "gpu", "add GPU device to use for rendering (0 = first)", false, "int",
                                  commandLine);
    std::ostringstream captured;
    std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
    std::vector<std::string> arguments = {"slave", "--help"};
    try
    {
        commandLine.parse(arguments);
    }
    catch (TCLAP::ExitException&)
    {
    }
    std::cout.rdbuf(saved);
    return captured.str();
}

TEST(SlaveCommandLine, RecordsAndMessages)
{
    constexpr uint32_t loopback = 0x7f000001u;
    struct Case
    {
        std::vector<std::string> arguments;
        bool ok;
        std::string message;
        uint32_t address;
        uint16_t port;
        uint64_t ramLimit;
        uint64_t headroom;
    };
    const std::vector<Case> cases = {
        {{}, false, noAddress, 0, 0, 0, 0},
        {{"-a", "127.0.0.1"}, false, noPort, loopback, 0, 0, 0},
        {{"-a", "127.0.0.1", "-p", "0"}, true, "", loopback, 0, 0, 0},
        {{"-a", "master.example", "-p", "5000"}, false, noAddress, 0, 0, 0, 0},
        {{"-a", "10.1.2.3", "--net-master-port", "65535"}, true, "", 0x0a010203u, 65535, 0, 0},
        {{"-a", "127.0.0.1", "-p", "1", "--out-of-core", "1000"}, true, "", loopback, 1, 1000, 0},
        {{"-a", "127.0.0.1", "-p", "1", "--out-of-core", "1000,"}, true, "", loopback, 1, 1000, 0},
        {{"-a", "127.0.0.1", "-p", "1", "--out-of-core", "1000,200"}, true, "", loopback, 1, 1000, 200},
        {{"-a", "127.0.0.1", "-p", "1", "--out-of-core", "1000 ,200 "}, true, "", loopback, 1, 1000, 200},
        {{"-a", "127.0.0.1", "-p", "1", "--out-of-core", ",1000"}, true, outOfCoreWarning, loopback, 1, 0, 0},
        {{"-a", "127.0.0.1", "-p", "1", "--out-of-core", "1,2,3"}, true, outOfCoreWarning, loopback, 1, 0, 0},
        {{"-a", "127.0.0.1", "-p", "1", "--out-of-core", "12x"}, true, outOfCoreWarning, loopback, 1, 0, 0},
        {{"-a", "127.0.0.1", "-p", "1", "--out-of-core", ""}, true, outOfCoreWarning, loopback, 1, 0, 0},
        // Stream extraction alone would turn "-1" into 2^64 - 1 bytes.
        {{"-a", "127.0.0.1", "-p", "1", "--out-of-core", "-1"}, true, outOfCoreWarning, loopback, 1, 0, 0},
    };
    for (const Case& test : cases)
    {
        const Parsed parsed = parse(test.arguments);
        SCOPED_TRACE(testing::PrintToString(test.arguments));
        EXPECT_EQ(parsed.ok, test.ok);
        EXPECT_EQ(parsed.message, test.message);
        EXPECT_FALSE(parsed.record.exitRequested);
        EXPECT_EQ(parsed.record.masterAddress, test.address);
        EXPECT_EQ(parsed.record.masterPort, test.port);
        EXPECT_EQ(parsed.record.outOfCoreRamLimit, test.ramLimit);
        EXPECT_EQ(parsed.record.outOfCoreGpuHeadroom, test.headroom);
    }
}

TEST(SlaveCommandLine, EveryOptionReachesItsField)
{
    const Parsed parsed = parse({"-a", "192.168.0.7", "-p", "5100", "--daemon-port", "5200", "--daemon-info-request",
                                 "--net-test", "--alias", "render node 3", "-g", "0", "--gpu", "2"});
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.message, "");
    EXPECT_EQ(parsed.record.masterAddress, 0xc0a80007u);
    EXPECT_EQ(parsed.record.masterPort, 5100);
    EXPECT_EQ(parsed.record.daemonPort, 5200);
    EXPECT_TRUE(parsed.record.daemonInfoRequest);
    EXPECT_TRUE(parsed.record.netTest);
    EXPECT_EQ(parsed.record.alias, "render node 3");
    EXPECT_EQ(parsed.record.gpus, (std::vector<int32_t>{0, 2}));
}

TEST(SlaveCommandLine, HelpIsTclapsOwnUsageWithoutTheDaemonOptions)
{
    const Parsed parsed = parse({"--help"});
    EXPECT_FALSE(parsed.ok);
    EXPECT_TRUE(parsed.record.exitRequested);
    EXPECT_EQ(parsed.message, standardUsage());
    EXPECT_EQ(parsed.message.find("--daemon-port"), std::string::npos);
    EXPECT_EQ(parsed.message.find("--daemon-info-request"), std::string::npos);
    EXPECT_NE(parsed.message.find("--net-master-address"), std::string::npos);
}

TEST(SlaveCommandLine, VersionTextCarriesNoProgramName)
{
    const Parsed parsed = parse({"--version"});
    EXPECT_FALSE(parsed.ok);
    EXPECT_TRUE(parsed.record.exitRequested);
    EXPECT_EQ(parsed.message, "\n\n  version: 2.25\n\n");
}

TEST(SlaveCommandLine, ParseErrorsNameTheArgumentAndEndWithTheUsage)
{
    const std::string usage = parse({"--help"}).message;
    struct Case
    {
        std::vector<std::string> arguments;
        std::string detail;
    };
    const Case cases[] = {
        {{"--bogus"}, "Argument: --bogus"},
        {{"-a", "127.0.0.1", "-p", "70000"}, "Argument: -p (--net-master-port)"},
        {{"--net-test", "--net-test"}, "Argument: (--net-test)"},
    };
    for (const Case& test : cases)
    {
        const Parsed parsed = parse(test.arguments);
        SCOPED_TRACE(test.detail);
        EXPECT_FALSE(parsed.ok);
        EXPECT_FALSE(parsed.record.exitRequested);
        EXPECT_EQ(parsed.message.rfind(parseErrorHeader + "\n\n", 0), 0u);
        EXPECT_NE(parsed.message.find(" " + test.detail + "\n"), std::string::npos) << parsed.message;
        ASSERT_GE(parsed.message.size(), usage.size());
        EXPECT_EQ(parsed.message.substr(parsed.message.size() - usage.size()), usage);
    }
}

TEST(SlaveCommandLine, LongTextsBreakAsTclapBreaksThem)
{
    const std::string texts[] = {
        "short",
        std::string(100, 'x'),
        "alpha beta,gamma|delta " + std::string(60, 'e') + " tail words that go on and on past the width",
        "first line\nsecond line that is long enough to need breaking somewhere near the end of it all",
        "   leading blanks and a long text that wraps around the seventy-five character limit here",
    };
    struct Exposed : TCLAP::StdOutput
    {
        using TCLAP::StdOutput::spacePrint;
    };
    for (const std::string& text : texts)
        for (int indent : {3, 5})
            for (int offset : {0, 3, 12})
            {
                std::ostringstream ours;
                std::ostringstream theirs;
                CommandLineOutput::spacePrint(ours, text, 75, indent, offset);
                Exposed().spacePrint(theirs, text, 75, indent, offset);
                EXPECT_EQ(ours.str(), theirs.str()) << text;
            }
}
} // namespace slaveCommandLineTest
