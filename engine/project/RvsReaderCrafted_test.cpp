// Scene files damaged at random from small seeds, as a hostile or broken file reaches the reader
// through an import, a project load or a package: elements moved, copied, dropped or renamed,
// attributes given other values, bytes changed or cut off. Every read must end without touching
// freed or foreign memory (the address sanitizer watches), and whatever a read accepts must write
// out and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectTestSupport.h"
#include "project/RvsElementTree.h"
#include "project/RvsReader.h"
#include "project/RvsWriter.h"

namespace rvsReaderCraftedTest
{
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(ZIZUZA_SOURCE_DIR) + "/engine/project/testdata/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names of elements of both scene formats, so that renames make elements the readers act on.
const char* const elementNames[] = {"RVS2",     "graph",      "node",          "pin",       "attr",
                                    "anim",     "Node",       "NodeGraph",     "nodes",     "childgraph",
                                    "NodePin",  "inputnodepins", "internalnodegraph", "nodepinconnections",
                                    "nodepinconnection", "parameters", "id", "typename"};

// Values that readers take for ids, types, counts and names.
const char* const attributeValues[] = {"0",  "1",  "2",  "3",   "4",          "-1",  "4294967295",
                                       "99", "17", "11", "nan", "1e30 -1e30", "",    "amount"};

class Mutator
{
public:
    explicit Mutator(uint32_t seed) : random(seed) {}

    std::string mutate(const std::string& seed)
    {
        tinyxml2::XMLDocument document;
        if (document.Parse(seed.data(), seed.size()) != tinyxml2::XML_SUCCESS)
            return seed;
        const int count = 1 + pick(3);
        for (int i = 0; i < count; ++i)
            changeStructure(document);
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        std::string text(printer.CStr(), size_t(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
        if (pick(4) == 0)
            damageBytes(text);
        return text;
    }

private:
    std::mt19937 random;

    int pick(int n) { return int(random() % uint32_t(n)); }

    static void collect(tinyxml2::XMLElement* element, std::vector<tinyxml2::XMLElement*>& out)
    {
        for (; element != nullptr; element = element->NextSiblingElement())
        {
            out.push_back(element);
            collect(element->FirstChildElement(), out);
        }
    }

    static bool isInside(const tinyxml2::XMLNode* node, const tinyxml2::XMLNode* ancestor)
    {
        for (; node != nullptr; node = node->Parent())
            if (node == ancestor)
                return true;
        return false;
    }

    void changeStructure(tinyxml2::XMLDocument& document)
    {
        std::vector<tinyxml2::XMLElement*> elements;
        collect(document.FirstChildElement(), elements);
        if (elements.size() < 2)
            return;
        // Never the root itself: the document keeps one.
        tinyxml2::XMLElement* element = elements[1 + size_t(pick(int(elements.size()) - 1))];
        tinyxml2::XMLElement* target = elements[size_t(pick(int(elements.size())))];
        switch (pick(5))
        {
        case 0:
            if (!isInside(target, element))
                pick(2) == 0 ? target->InsertEndChild(element) : target->InsertFirstChild(element);
            break;
        case 1: target->InsertEndChild(element->DeepClone(&document)); break;
        case 2: element->Parent()->DeleteChild(element); break;
        case 3: element->SetName(elementNames[pick(int(std::size(elementNames)))]); break;
        default:
            if (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute())
            {
                for (int skip = pick(3); skip > 0 && attribute->Next() != nullptr; --skip)
                    attribute = attribute->Next();
                element->SetAttribute(attribute->Name(), attributeValues[pick(int(std::size(attributeValues)))]);
            }
            else
                element->SetText(attributeValues[pick(int(std::size(attributeValues)))]);
        }
    }

    void damageBytes(std::string& text)
    {
        if (text.empty())
            return;
        if (pick(3) == 0)
        {
            text.resize(size_t(pick(int(text.size()))));
            return;
        }
        for (int flips = 1 + pick(4); flips > 0; --flips)
            text[size_t(pick(int(text.size())))] ^= char(1 << pick(8));
    }
};

std::string writtenText(NodeGraph& graph)
{
    std::ostringstream out;
    const RvsWriter writer(graph, out, FileName(), false, nullptr, nullptr);
    return out.str();
}

class RvsReaderCraftedTest : public liveGraphTest::LiveGraphTest
{
};
} // namespace rvsReaderCraftedTest

using rvsReaderCraftedTest::RvsReaderCraftedTest;

TEST_F(RvsReaderCraftedTest, MutatedScenesAndLegacyFilesReadOrFailCleanly)
{
    using namespace rvsReaderCraftedTest;
    const char* const seeds[] = {"crafted_seed_scene.rvs", "crafted_seed_legacy.rvs", "legacy_1022_scene.rvs",
                                 "legacy_1023_macro.rvm"};
    constexpr int inputsPerSeed = 750;
    projectTest::LogCapture log;
    Mutator mutator(5713);
    int accepted = 0;
    for (const char* name : seeds)
    {
        const std::string seed = fixture(name);
        ASSERT_FALSE(seed.empty()) << name;
        for (int input = 0; input < inputsPerSeed; ++input)
        {
            const std::string text = mutator.mutate(seed);
            SCOPED_TRACE(std::string(name) + " input " + std::to_string(input) + ":\n" + text);
            uint32_t version = 0;
            RootNodeGraph scene;
            bool read = false;
            if (input % 4 == 0)
            {
                ProjectSettingsGraph settings;
                const RvsReader reader(text.data(), text.size(), FileName(), scene, settings, version, nullptr, {});
                read = reader.succeeded();
                if (read)
                    writtenText(settings);
            }
            else
            {
                const RvsReader reader(text.data(), text.size(), FileName(), scene, version, nullptr);
                read = reader.succeeded();
            }
            if (!read)
                continue;
            ++accepted;
            // What the reader accepted is a scene the writer writes and the reader reads again.
            const std::string again = writtenText(scene);
            RootNodeGraph copy;
            const RvsReader reader(again.data(), again.size(), FileName(), copy, version, nullptr);
            EXPECT_TRUE(reader.succeeded()) << reader.errorText() << "\n" << again;
            log.lines().clear();
        }
        log.lines().clear();
    }
    // The mutations are small: most inputs stay scenes, so the round trip is exercised.
    EXPECT_GT(accepted, int(std::size(seeds)) * inputsPerSeed / 10);
}

// The reader scans plain text itself and leaves the rest to tinyxml2: a damaged scene read both
// ways (a comment before the root's end tag sends the text to tinyxml2 and moves no element)
// gives the same status, error, messages and graph.
TEST_F(RvsReaderCraftedTest, MutatedScenesReadAlikeScannedAndParsed)
{
    using namespace rvsReaderCraftedTest;
    constexpr int inputs = 1500;
    const std::string seed = fixture("crafted_seed_scene.rvs");
    ASSERT_FALSE(seed.empty());
    projectTest::LogCapture log;
    Mutator mutator(3301);
    struct Reading
    {
        int status;
        std::string error;
        std::vector<std::string> messages;
        std::string scene;
    };
    const auto readText = [&log](const std::string& text) {
        RootNodeGraph scene;
        uint32_t version = 0;
        log.lines().clear();
        const RvsReader reader(text.data(), text.size(), FileName(), scene, version, nullptr);
        // Messages name items by their addresses, which differ between the reads.
        static const std::regex address("0x[0-9a-f]+");
        Reading reading{reader.status(), reader.errorText(), {}, ""};
        for (const std::string& line : log.lines())
            reading.messages.push_back(std::regex_replace(line, address, "address"));
        if (reader.succeeded())
            reading.scene = writtenText(scene);
        return reading;
    };
    int scanned = 0;
    for (int input = 0; input < inputs; ++input)
    {
        const std::string text = mutator.mutate(seed);
        const size_t rootEnd = text.rfind("</RVS2>");
        if (rootEnd == std::string::npos)
            continue;
        std::string parsedForm = text;
        parsedForm.insert(rootEnd, "<!-- edited by hand -->");
        RvsElementTree tree;
        if (!tree.scan(text.data(), text.size()))
            continue;
        ++scanned;
        SCOPED_TRACE("input " + std::to_string(input) + ":\n" + text);
        const Reading plain = readText(text);
        const Reading parsed = readText(parsedForm);
        EXPECT_EQ(plain.status, parsed.status);
        EXPECT_EQ(plain.error, parsed.error);
        EXPECT_EQ(plain.messages, parsed.messages);
        EXPECT_EQ(plain.scene, parsed.scene);
        if (HasFailure())
            return;
    }
    EXPECT_GT(scanned, inputs / 2);
}
