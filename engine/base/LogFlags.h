#pragma once
// The log flags of the library. Each holds its default (0) from load on; Log::start sets them
// from the flags file. Readers test them without a lock: they change only during start.

namespace LogFlags {

extern int logAppendToFile;
extern int logFlags;
extern int logForceFlush;
extern int logFlushTime;
extern int logJuce;
extern int logToStdout;
extern int logToDebugConsole;
extern int logToFile;
extern int logTime;
extern int logPrefix;

extern int apiChangeMgr;
extern int apiExport;
extern int apiNodeSystem;
extern int apiProject;
extern int apiRender;
extern int apiNetwork;
extern int cudaProf;
extern int cudaProfDetail;
extern int subdivider;

// The prefixes that flag-guarded diagnostics pass to Log::prefixed.
constexpr const char* juceLinePrefix = "JUCE";
constexpr const char* apiChangeMgrPrefix = "apiChngMgr";
constexpr const char* apiExportPrefix = "apiExport";
constexpr const char* apiNodeSystemPrefix = "apiNodeSys";
constexpr const char* apiProjectPrefix = "apiProject";
constexpr const char* apiRenderPrefix = "apiRender";
constexpr const char* apiNetworkPrefix = "apiNetwork";
constexpr const char* cudaProfPrefix = "cudaProf";
constexpr const char* subdividerPrefix = "subdivider";

} // namespace LogFlags
