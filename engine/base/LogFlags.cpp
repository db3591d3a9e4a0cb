/*
 * Stores the log flags and gives each of them to Log::registerFlag while static objects are being
 * initialised, before a call to Log::start from main can set them by name. The variables start as
 * constant zeros, so code that reads one during another file's static initialisation sees a
 * defined value. A table ties each variable to its name, printed prefix and description, and one
 * initialiser at the end walks it.
 */
#include "base/LogFlags.h"

#include "base/Log.h"

namespace LogFlags {

int logAppendToFile = 0;
int logFlags = 0;
// A count rather than a switch: 3 flushes the file at every third line, the start banner's two
// lines included.
int logForceFlush = 0;
int logFlushTime = 0;
int logJuce = 0;
int logToStdout = 0;
int logToDebugConsole = 0;
int logToFile = 0;
int logTime = 0;
int logPrefix = 0;

int apiChangeMgr = 0;
int apiExport = 0;
int apiNodeSystem = 0;
int apiProject = 0;
int apiRender = 0;
int apiNetwork = 0;
int cudaProf = 0;
// Registered with the same prefix as cudaProf, so a prefix does not identify a single flag.
int cudaProfDetail = 0;
int subdivider = 0;

} // namespace LogFlags

namespace logFlagsDetail {

// Row order has no effect on the flags dump, which lists the flags by name.
struct FlagRegistration
{
    // Points at a variable with static storage, so the address stays valid for as long as the log
    // may write through it.
    int* variable;
    const char* registeredPrefix; // as the flags dump shows it, quotes included
    const char* name;
    const char* description;
};

// clang-format off
const FlagRegistration flagRegistrations[] = {
    {&LogFlags::logAppendToFile,   "\"\"",           "logAppendToFile",   "If enabled, logging will be to the already existing log file appended"},
    {&LogFlags::logFlags,          "\"\"",           "logFlags",          "If enabled, all log flags will be dumped during startup"},
    {&LogFlags::logForceFlush,     "\"\"",           "logForceFlush",     "If enabled, every logged line will be flushed"},
    {&LogFlags::logFlushTime,      "\"\"",           "logFlushTime",      "The time (ms) after which the log is flushed. If set to 0, the timer based flush will be disabled."},
    {&LogFlags::logJuce,           "\"JUCE\"",       "logJuce",           "If enabled, JUCE logging will go through the logging framework of Zizuza"},
    {&LogFlags::logToStdout,       "\"\"",           "logToStdout",       "If enabled, logging will go to standard out (when set to 1) or standard error (when set to 2)"},
    {&LogFlags::logToDebugConsole, "\"\"",           "logToDebugConsole", "If enabled, logging will go to the debug console (Windows only)"},
    {&LogFlags::logToFile,         "\"\"",           "logToFile",         "If enabled, logging will go to a log file"},
    {&LogFlags::logTime,           "\"\"",           "logTime",           "If enabled, each log line will have a timestamp"},
    {&LogFlags::logPrefix,         "\"\"",           "logPrefix",         "If enabled, each log line will have a prefix"},
    {&LogFlags::apiChangeMgr,      "\"apiChngMgr\"", "apiChangeMgr",      "Logs ApiChangeManager::update()."},
    {&LogFlags::apiExport,         "\"apiExport\"",  "apiExport",         "Logs all geometry export operations."},
    {&LogFlags::apiNodeSystem,     "\"apiNodeSys\"", "apiNodeSystem",     "Logs all write operations in the API node system."},
    {&LogFlags::apiProject,        "\"apiProject\"", "apiProject",        "Logs all important calls into ApiProjectManager."},
    {&LogFlags::apiRender,         "\"apiRender\"",  "apiRender",         "Logs all important calls into ApiRenderEngine."},
    {&LogFlags::apiNetwork,        "\"apiNetwork\"", "apiNetwork",        "Logs all important calls into ApiNetRenderManager"},
    {&LogFlags::cudaProf,          "\"cudaProf\"",   "cudaProf",          "Enables general logging of CUDA profiling."},
    {&LogFlags::cudaProfDetail,    "\"cudaProf\"",   "cudaProfDetail",    "Enables logging of single CUDA activity records."},
    {&LogFlags::subdivider,        "\"subdivider\"", "subdivider",        "logs info about the subdivision process"},
};
// clang-format on

const bool flagsRegistered = [] {
    // The table holds only constants, so it is complete before this loop runs. The assignment
    // stores the returned default, 0 for each row.
    for (const FlagRegistration& flag : flagRegistrations)
        *flag.variable = Log::registerFlag(flag.variable, 0, flag.registeredPrefix, flag.name, flag.description, false);
    // The value itself carries nothing; initialising the constant is what makes the loop run at
    // load.
    return true;
}();

} // namespace logFlagsDetail
