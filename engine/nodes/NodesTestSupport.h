#pragma once
// Test helpers of the node system: a log line collector and value comparisons.

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/ApiRecords.h"
#include "base/Log.h"
#include "nodes/AttributeValue.h"
#include "nodes/NodeTypeRegistry.h"

namespace Zizuza
{
// Component-wise equality and printing for test expectations.
template <typename V>
bool testComponentsEqual(const V& a, const V& b, int n)
{
    for (int i = 0; i < n; ++i)
        if (!((&a.x)[i] == (&b.x)[i]))
            return false;
    return true;
}
template <typename T> bool operator==(const Vec2<T>& a, const Vec2<T>& b) { return testComponentsEqual(a, b, 2); }
template <typename T> bool operator==(const Vec3<T>& a, const Vec3<T>& b) { return testComponentsEqual(a, b, 3); }
template <typename T> bool operator==(const Vec4<T>& a, const Vec4<T>& b) { return testComponentsEqual(a, b, 4); }
template <typename T> bool operator==(const Matrix<T>& a, const Matrix<T>& b)
{
    return a.m[0] == b.m[0] && a.m[1] == b.m[1] && a.m[2] == b.m[2];
}
template <typename V>
void testPrintComponents(const V& v, int n, std::ostream* os)
{
    *os << "(";
    for (int i = 0; i < n; ++i)
        *os << (i > 0 ? ", " : "") << +(&v.x)[i];
    *os << ")";
}
template <typename T> void PrintTo(const Vec2<T>& v, std::ostream* os) { testPrintComponents(v, 2, os); }
template <typename T> void PrintTo(const Vec3<T>& v, std::ostream* os) { testPrintComponents(v, 3, os); }
template <typename T> void PrintTo(const Vec4<T>& v, std::ostream* os) { testPrintComponents(v, 4, os); }
template <typename T> void PrintTo(const Matrix<T>& m, std::ostream* os)
{
    for (const auto& row : m.m)
        testPrintComponents(row, 4, os);
}
} // namespace Zizuza

class NodesTestLog
{
public:
    NodesTestLog()
    {
        lines().clear();
        Log::addCallback(&record);
    }
    ~NodesTestLog() { Log::removeCallback(&record); }

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> collected;
        return collected;
    }

    // True when some line contains the text.
    static bool contains(const std::string& text)
    {
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    static size_t count() { return lines().size(); }
    static void clear() { lines().clear(); }

private:
    static void record(const char* line) { lines().emplace_back(line != nullptr ? line : ""); }
};

// The text form of a value, as a scene file holds it.
inline std::string attributeText(const AttributeValue& value)
{
    std::ostringstream out;
    value.writeText(out);
    return out.str();
}

// Builds registries of their own, so that test types meet none of the library's.
class NodeTypeRegistryTestAccess
{
public:
    static std::unique_ptr<NodeTypeRegistry> makeEmpty()
    {
        return std::unique_ptr<NodeTypeRegistry>(new NodeTypeRegistry());
    }
};
