/*
 * Holds, in one process-wide registry, the native functions, enums, properties and variables of
 * each script module together with their help texts, and formats that help on request. The adding
 * methods write through moduleRecord, while lookups go through findModule and change nothing.
 * Registration order matters: a module comes before its entries, a function before its doc and an
 * enum before its values. Breaking the order is passed to reportError, after which the adding
 * method still stores what it was given. Lookups that return a reference expect the caller to have
 * checked with the matching has method, while those for names cope with a missing module.
 */
#include "lua/LuaApiRegistry.h"

#include <cstdarg>
#include <cstdio>

#include "base/Log.h"
#include "base/ResourceData.h"
#include "lua/LuaProperties.h"

namespace {

// Null texts of registering code count as empty.
const char* text(const char* value)
{
    // Building a std::string from a null pointer is undefined, so each C string passes through
    // here before it becomes a key, a stored text or a %s argument.
    return value != nullptr ? value : "";
}

// Copies the keys in the map's own order, so the caller's list stays valid when entries are added
// later.
template <typename Map>
std::vector<std::string> keysOf(const Map& map)
{
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

bool hasArgNamed(const std::vector<LuaArgDoc>& list, const std::string& name)
{
    for (const LuaArgDoc& arg : list)
        if (arg.name == name)
            return true;
    return false;
}

// Two entries named a and b give "a, b"; an empty list gives an empty string, which functionHelp
// turns into "()" for a function without parameters.
std::string joinedNames(const std::vector<LuaArgDoc>& list)
{
    std::string names;
    for (const LuaArgDoc& arg : list)
        names += (names.empty() ? "" : ", ") + arg.name;
    return names;
}

void appendArgLine(std::string& help, const char* tag, const LuaArgDoc& arg)
{
    // The first pass only measures. Name and type are padded to 15 and 10 columns but never cut,
    // so the length depends on the texts: tag @par, name x, type int and a one-character
    // description make 35 characters.
    const int length = std::snprintf(nullptr, 0, "\t%s\t%-15s\t%-10s\t%s\n", tag, arg.name.c_str(), arg.type.c_str(),
                                     arg.description.c_str());
    std::string line(size_t(length > 0 ? length : 0), '\0');
    // snprintf needs room for its terminating null, which lands on the string's own terminator;
    // hence size() + 1, or 36 for a line of 35 characters. With the plain size the final newline
    // would be lost.
    std::snprintf(line.data(), line.size() + 1, "\t%s\t%-15s\t%-10s\t%s\n", tag, arg.name.c_str(), arg.type.c_str(),
                  arg.description.c_str());
    help += line;
}

} // namespace

LuaApiRegistry& LuaApiRegistry::instance()
{
    // Built on the first call, so code that registers from static initializers in other source
    // files finds a complete registry whichever file is initialized first.
    static LuaApiRegistry registry;
    return registry;
}

LuaApiRegistry::LuaApiRegistry() = default;

// Destroys the prototypes while the registry's maps are still whole, since members are torn down
// only after this body has run.
LuaApiRegistry::~LuaApiRegistry()
{
    for (auto& module : modules)
        for (auto& entry : module.second.properties)
            entry.second.prototype.reset();
}

const LuaModuleDoc* LuaApiRegistry::findModule(const char* module) const
{
    const auto found = modules.find(text(module));
    return found != modules.end() ? &found->second : nullptr;
}

// Adding a module again is reported and replaces its name and description, but doesn't touch the
// entries in its record. The return value is 0 in either case, so it can't be used to detect a
// failure.
int LuaApiRegistry::addModule(const char* module, const char* description)
{
    if (hasModule(module))
        reportError("Duplicate module %s", text(module));
    LuaModuleDoc& record = moduleRecord(text(module));
    record.name = text(module);
    record.description = text(description);
    return 0;
}

bool LuaApiRegistry::hasModule(const char* module) const
{
    return findModule(module) != nullptr;
}

// The module must exist: the pointer from findModule is dereferenced without a check.
const LuaModuleDoc& LuaApiRegistry::module(const char* module) const
{
    return *findModule(module);
}

std::vector<std::string> LuaApiRegistry::moduleNames() const
{
    return keysOf(modules);
}

int LuaApiRegistry::addFunction(const char* module, const char* name, lua_CFunction function)
{
    if (!hasModule(module))
        reportError("Adding function %s to non-existing module %s", text(name), text(module));
    // Only module, name and function are assigned, so adding a name again swaps the function
    // pointer and keeps the description and argument lists already in the record.
    LuaFunctionDoc& record = moduleRecord(text(module)).functions[text(name)];
    record.module = text(module);
    record.name = text(name);
    record.function = function;
    return 0;
}

bool LuaApiRegistry::hasFunction(const char* module, const char* name) const
{
    const LuaModuleDoc* record = findModule(module);
    return record != nullptr && record->functions.count(text(name)) != 0;
}

// Needs an existing module, as the pointer isn't checked; an unknown function name in an existing
// module throws std::out_of_range from at().
const LuaFunctionDoc& LuaApiRegistry::functionDoc(const char* module, const char* name) const
{
    return findModule(module)->functions.at(text(name));
}

std::vector<std::string> LuaApiRegistry::functionNames(const char* module) const
{
    const LuaModuleDoc* record = findModule(module);
    if (record == nullptr)
    {
        reportError("Getting functions from non-existing module %s", text(module));
        return {};
    }
    return keysOf(record->functions);
}

// Walks all functions of all modules, so the cost grows with the registry. A native function
// registered under several names yields the first match in map order.
const LuaFunctionDoc* LuaApiRegistry::functionDocFor(lua_CFunction function) const
{
    for (const auto& module : modules)
        for (const auto& entry : module.second.functions)
            if (entry.second.function == function)
                return &entry.second;
    return nullptr;
}

// Only reports, and the caller goes on. A missing module produces both messages, because
// hasFunction is false for it as well.
void LuaApiRegistry::checkDocTarget(const char* module, const char* name) const
{
    if (!hasModule(module))
        reportError("Adding doc for %s to non-existing module %s", text(name), text(module));
    if (!hasFunction(module, name))
        reportError("Function %s wasn't added to module %s", text(name), text(module));
}

int LuaApiRegistry::addFunctionDoc(const char* module, const char* name, const char* description, int paramCount,
                                   int returnCount, ...)
{
    checkDocTarget(module, name);
    LuaFunctionDoc& record = moduleRecord(text(module)).functions[text(name)];
    record.description = text(description);
    va_list args;
    va_start(args, returnCount);
    // Each entry takes three const char* arguments: name, type, description. With paramCount 2 and
    // returnCount 1, nine pointers are read, so the counts must match what the caller passes; a
    // null pointer among them becomes an empty text.
    const auto readTriples = [&args](int count, std::vector<LuaArgDoc>& list) {
        for (int index = 0; index < count; ++index)
        {
            const char* argName = va_arg(args, const char*);
            const char* argType = va_arg(args, const char*);
            const char* argDescription = va_arg(args, const char*);
            list.push_back({text(argName), text(argType), text(argDescription)});
        }
    };
    // The parameters' triples come first in the argument list, and both calls advance the same
    // va_list, so this order is part of the calling convention. Entries are appended: documenting
    // a function twice this way lists its arguments twice.
    readTriples(paramCount, record.params);
    readTriples(returnCount, record.returns);
    va_end(args);
    return 0;
}

int LuaApiRegistry::mergeFunctionDoc(const char* module, const char* name, const char* description,
                                     const std::vector<LuaArgDoc>& params, const std::vector<LuaArgDoc>& returns)
{
    checkDocTarget(module, name);
    LuaFunctionDoc& record = moduleRecord(text(module)).functions[text(name)];
    record.description = text(description);
    // Matches by name alone, and the entry already there keeps its type and description. Merging b
    // and c into a and b gives a, b, c. The description above, by contrast, is always replaced,
    // even by an empty one.
    for (const LuaArgDoc& param : params)
        if (!hasArgNamed(record.params, param.name))
            record.params.push_back(param);
    for (const LuaArgDoc& result : returns)
        if (!hasArgNamed(record.returns, result.name))
            record.returns.push_back(result);
    return 0;
}

std::string LuaApiRegistry::functionHelp(const char* module, const char* name) const
{
    if (!hasFunction(module, name))
        return std::string("No help for function: ") + text(name);
    const LuaFunctionDoc& record = functionDoc(module, name);
    std::string help = record.name + "\n\n" + record.description + "\n\n";
    for (const LuaArgDoc& param : record.params)
        appendArgLine(help, "@par", param);
    for (const LuaArgDoc& result : record.returns)
        appendArgLine(help, "@ret", result);
    // Results a and b of a function f with parameter x read "usage: a, b = f(x)"; without results
    // the line is "usage: f(x)".
    help += "\nusage: ";
    if (!record.returns.empty())
        help += joinedNames(record.returns) + " = ";
    help += record.name + "(" + joinedNames(record.params) + ")";
    // Text over the limit is cut at the end, so the usage line is the first to go.
    if (help.size() > maxHelpLength)
    {
        reportError("Buffer overflow!");
        help.resize(maxHelpLength);
    }
    return help;
}

std::string LuaApiRegistry::helpFor(lua_CFunction function) const
{
    // The null check keeps a null argument from matching a record that was registered with a null
    // function pointer.
    const LuaFunctionDoc* record = function != nullptr ? functionDocFor(function) : nullptr;
    if (record == nullptr)
        return "No help available";
    return functionHelp(record->module.c_str(), record->name.c_str());
}

int LuaApiRegistry::addEnum(const char* module, const char* name, const char* description)
{
    if (!hasModule(module))
        reportError("Adding enum %s to non-existing module %s", text(name), text(module));
    else if (hasEnum(module, name))
        reportError("Enum %s already exists in module %s", text(name), text(module));
    LuaEnumDoc& record = moduleRecord(text(module)).enums[text(name)];
    // Assigns a whole new record with an empty value list, so adding an enum again drops the
    // values it had. Values must therefore follow the last addEnum for that name.
    record = LuaEnumDoc{text(module), text(description), text(name), {}};
    return 0;
}

bool LuaApiRegistry::hasEnum(const char* module, const char* name) const
{
    const LuaModuleDoc* record = findModule(module);
    return record != nullptr && record->enums.count(text(name)) != 0;
}

const LuaEnumDoc& LuaApiRegistry::enumDoc(const char* module, const char* name) const
{
    return findModule(module)->enums.at(text(name));
}

int LuaApiRegistry::addEnumValue(const char* module, const char* name, const char* valueName, int32_t value)
{
    if (!hasModule(module))
        reportError("Adding enumValue %s to non-existing module %s", text(name), text(module));
    if (!hasEnum(module, name))
        reportError("Adding value %s to non-existing enum %s", text(valueName), text(name));
    // A value name that is already present gets the new number.
    moduleRecord(text(module)).enums[text(name)].values[text(valueName)] = value;
    return 0;
}

std::vector<std::string> LuaApiRegistry::enumNames(const char* module) const
{
    const LuaModuleDoc* record = findModule(module);
    return record != nullptr ? keysOf(record->enums) : std::vector<std::string>();
}

int LuaApiRegistry::addProperties(const char* module, const char* name, const char* description,
                                  LuaProperties* prototype)
{
    // Takes ownership before anything else, so the prototype is freed even if a later step throws.
    // The caller must pass an object made with new and must not delete it.
    std::unique_ptr<LuaProperties> owned(prototype);
    if (!hasModule(module))
        reportError("Adding properties %s to non-existing module %s", text(name), text(module));
    else if (hasProperties(module, name))
        reportError("Adding duplicate properties %s in module %s", text(name), text(module));
    LuaPropertiesDoc& record = moduleRecord(text(module)).properties[text(name)];
    record.module = text(module);
    record.name = text(name);
    record.description = text(description);
    // Replacing a duplicate destroys the earlier prototype here, so pointers to it must not be
    // kept across a second registration of the same name.
    record.prototype = std::move(owned);
    return 0;
}

bool LuaApiRegistry::hasProperties(const char* module, const char* name) const
{
    const LuaModuleDoc* record = findModule(module);
    return record != nullptr && record->properties.count(text(name)) != 0;
}

const LuaPropertiesDoc& LuaApiRegistry::propertiesDoc(const char* module, const char* name) const
{
    return findModule(module)->properties.at(text(name));
}

std::vector<std::string> LuaApiRegistry::propertiesNames(const char* module) const
{
    const LuaModuleDoc* record = findModule(module);
    return record != nullptr ? keysOf(record->properties) : std::vector<std::string>();
}

int LuaApiRegistry::addVariable(const char* module, const char* name, const char* description)
{
    if (!hasModule(module))
        reportError("Adding variable %s to non-existing module %s", text(name), text(module));
    else if (hasVariable(module, name))
        reportError("Adding duplicate variable %s in module %s", text(name), text(module));
    moduleRecord(text(module)).variables[text(name)] = LuaVariableDoc{text(module), text(name), text(description)};
    return 0;
}

bool LuaApiRegistry::hasVariable(const char* module, const char* name) const
{
    const LuaModuleDoc* record = findModule(module);
    return record != nullptr && record->variables.count(text(name)) != 0;
}

const LuaVariableDoc& LuaApiRegistry::variableDoc(const char* module, const char* name) const
{
    return findModule(module)->variables.at(text(name));
}

// An unknown module gives an empty list without a report, as for enums and properties;
// functionNames does report it.
std::vector<std::string> LuaApiRegistry::variableNames(const char* module) const
{
    const LuaModuleDoc* record = findModule(module);
    return record != nullptr ? keysOf(record->variables) : std::vector<std::string>();
}

void LuaApiRegistry::appendScriptGraphExample()
{
    // Appending is not repeatable by itself: without this flag each call would add the example to
    // the description once more.
    if (scriptGraphExampleAppended)
        return;
    const ResourceSlotData& slot = resourceSlots[ResourceSlot::scriptGraphHelp];
    // Leaves the flag unset, so a call made before the resource is available does nothing and a
    // later one can still succeed.
    if (slot.data == nullptr || slot.byteCount <= 0)
        return;
    // The length is passed explicitly, so the data needs no terminating null. The text goes behind
    // the current description, and addModule assigns that anew, so the module has to be registered
    // before this runs.
    moduleRecord("scriptgraph").description.append(reinterpret_cast<const char*>(slot.data), size_t(slot.byteCount));
    scriptGraphExampleAppended = true;
}
