/*
 * Turns the statements of a material library into material records, one after another.
 * readMtlFile() keeps a single open record: a "newmtl" line stores it and starts the next, and the
 * other lines go to applyLine(), which fills in the fields. Unknown keywords and lines with too
 * few values change nothing, so the read fails only when the file can't be opened. Names and
 * texture paths are made valid UTF-8 before they are stored.
 */
#include "import/MtlReader.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "base/Utf8Text.h"
#include "import/ObjData.h"
#include "import/ObjLineReader.h"
#include "import/ObjText.h"

namespace mtlReaderDetail
{

// The first tokens after the keyword: no keyword reads more than three.
struct Tokens
{
    static constexpr int capacity = 4;
    const char* begin[capacity];
    const char* end[capacity];
    int count = 0;

    Tokens(const char* pos, const char* lineEnd)
    {
        for (;;)
        {
            pos = ObjText::skipBlanks(pos, lineEnd);
            if (pos == lineEnd)
                return;
            const char* tokenEnd = ObjText::skipWord(pos, lineEnd);
            // A fifth token raises count to 5 without being stored, so count 5 means "more than
            // four" and the arrays are never overrun.
            if (count == capacity)
            {
                ++count;
                return;
            }
            begin[count] = pos;
            end[count] = tokenEnd;
            ++count;
            pos = tokenEnd;
        }
    }
    // i must be below both count and capacity: entries beyond the tokens found are uninitialised.
    float number(int i) const { return ObjText::leadingFloat(begin[i], end[i]); }
};

void readColour(const Tokens& tokens, Zizuza::Vec3<float>& colour)
{
    // More than three are ignored, fewer make the line ignored.
    if (tokens.count < 3)
        return;
    colour = {tokens.number(0), tokens.number(1), tokens.number(2)};
}

// The trimmed rest of the line; an empty rest leaves the field as it is.
void readRest(const char* pos, const char* end, std::string& field)
{
    // The rest is taken whole and not by tokens, so "my wood.png" stays one name.
    ObjText::trim(pos, end);
    if (pos != end)
        field = toValidUtf8(std::string(pos, end));
}

void applyLine(ObjMaterial& current, const std::string& keyword, const char* pos, const char* end)
{
    // The keyword has to be in lower case already. Number fields read the tokens, while names and
    // paths go back to the raw text from pos.
    const Tokens tokens(pos, end);
    if (keyword == "ka")
        readColour(tokens, current.ambient);
    else if (keyword == "kd")
        readColour(tokens, current.diffuse);
    else if (keyword == "ks")
        readColour(tokens, current.specular);
    else if (keyword == "d")
    {
        // "d" wins over "tr" in either order: after "d" the flag blocks "tr", and a "d" that
        // follows simply overwrites the value.
        current.opacityGiven = true;
        if (tokens.count > 0)
            current.opacity = tokens.number(0);
    }
    else if (keyword == "tr")
    {
        // The value is taken as it stands, not as 1 - value.
        if (!current.opacityGiven && tokens.count > 0)
            current.opacity = tokens.number(0);
    }
    else if (keyword == "ns")
    {
        if (tokens.count > 0)
            current.shininess = tokens.number(0);
    }
    else if (keyword == "ni")
    {
        if (tokens.count > 0)
            current.refractionIndex = tokens.number(0);
    }
    else if (keyword == "illum")
    {
        if (tokens.count > 0)
            current.illum = ObjText::leadingInt(tokens.begin[0], tokens.end[0]);
    }
    else if (keyword == "map_ka")
    {
        // The ambient map only stands in for a missing diffuse map. A "map_kd" before it blocks
        // it, and one after it replaces it.
        if (current.diffuseMap.empty())
            readRest(pos, end, current.diffuseMap);
    }
    else if (keyword == "map_kd")
        readRest(pos, end, current.diffuseMap);
    else if (keyword == "map_ks")
        readRest(pos, end, current.specularMap);
    else if (keyword == "map_ns")
        readRest(pos, end, current.roughnessMap);
    else if (keyword == "bump" || keyword == "map_bump")
        readRest(pos, end, current.bumpMap);
    else if (keyword == "map_d")
        readRest(pos, end, current.opacityMap);
}

} // namespace mtlReaderDetail

bool readMtlFile(ObjData& data, const FileName& file)
{
    using namespace mtlReaderDetail;
    std::ifstream stream(file.toString(), std::ios::in | std::ios::binary);
    if (!stream.is_open() || stream.fail() || stream.bad())
        return false;
    auto reader = std::make_unique<ObjLineReader>();
    reader->open(stream);

    // The counter is shared with the read that data belongs to. It counts this file's lines during
    // the loop and is put back at the end, so later messages name the right line.
    const uint32_t savedLineNumber = data.lineNumber;
    data.lineNumber = 0;
    data.materials.clear();
    ObjMaterial current = ObjMaterial::mtlDefault();
    bool first = true;
    std::vector<char> line;
    std::string keyword;
    const char* pos = nullptr;
    const char* end = nullptr;
    while (reader->readStatement(line, data.lineNumber, pos, end))
    {
        const char* keywordEnd = ObjText::skipWord(pos, end);
        keyword.assign(pos, keywordEnd);
        // Keywords in any case; names and values keep theirs.
        std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        if (keyword == "newmtl")
        {
            // The first "newmtl" only names the record that is already open. Storing it there
            // would put an unnamed material in front, and fields set before that line would be
            // lost to the first material.
            if (first)
                first = false;
            else
            {
                data.materials.push_back(current);
                current = ObjMaterial::mtlDefault();
            }
            const char* nameBegin = keywordEnd;
            const char* nameEnd = end;
            ObjText::trim(nameBegin, nameEnd);
            current.name = toValidUtf8(std::string(nameBegin, nameEnd));
            continue;
        }
        applyLine(current, keyword, keywordEnd, end);
    }
    // The last record has no "newmtl" after it to store it. A file without any statement therefore
    // still gives one default material.
    data.materials.push_back(current);
    data.lineNumber = savedLineNumber;
    return true;
}
