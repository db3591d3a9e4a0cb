// The description and string resources of a plug-in, in our own text format:
//
//   # a comment
//   GROUP 2587 "Diffuse"
//   BOOL 2563 "Enabled" PARENT 2587
//   LONG 2509 "Kind" CYCLE 2510 "Diffuse" 2511 "Glossy" 2513 "Specular"
//   REAL 2518 "Float" MIN 0 MAX 1 STEP 0.01 DEFAULT 0
//   COLOR 2515 "Colour"   VECTOR, STRING, FILENAME, TIME, BUTTON, SEPARATOR as well
//   LINK 2517 "Texture" ACCEPT 5707
//   CUSTOM 2561 "Preview" TYPE 1011153
//
// Every element without a PARENT goes into the main group 802, which every description has.
// Descriptions live in res/description/<name in lower case>.res, strings in res/strings.str as
// lines of an id and a quoted text. A line that does not parse is reported with its file and
// line number and left out; the rest loads.
#pragma once

#include <map>
#include <string>

#include "Description.h"

namespace DescriptionResource {

// Parses text into description; problems go to the console prefixed with source.
bool parse(const std::string& text, const std::string& source, Description& description);
// Reads res/description/<name>.res of the plug-in folder.
bool load(const String& name, Description& description);
bool parseStrings(const std::string& text, const std::string& source, std::map<Int32, String>& strings);

} // namespace DescriptionResource

// The plug-in's string table.
class GeResource
{
public:
    // Loads the string table of the plug-in folder; false when it cannot be read (a missing
    // table is no failure: the plug-in then has no strings).
    Bool Init();
    Bool Init(const Filename& path);
};

// The text of the string id of the plug-in's table; empty when the table lacks it.
String GeLoadString(Int32 id);
