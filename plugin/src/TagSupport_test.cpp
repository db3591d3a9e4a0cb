/*
 * Creates each of the plug-in's five tags and compares its container with a table of expected
 * start values. A row lists the ids that must hold a value, with its kind, and the ids that must
 * have no entry at all. An id in neither list is not looked at.
 */
#include "src/TagSupport.h"

#include <gtest/gtest.h>

#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

// One start value: a float, an integer, a bool, a vector or an empty link.
struct StartValue
{
    Int32 id;
    // Selects the comparison in the test's switch; a letter other than the first four is checked
    // as a link.
    char kind;  // 'f', 'i', 'b', 'v', 'l'
    // Numbers and switches use x alone, with 0 for off; y and z matter for vectors only, and a
    // link needs none of them.
    Float x = 0, y = 0, z = 0;
};

struct TagStart
{
    Int32 type;
    std::vector<StartValue> values;
    // Ids that must be absent from a new tag, which is stricter than being zero or off.
    std::vector<Int32> notSet;
};

// The start values of the five tags, as stored documents hold them.
const TagStart kTagStarts[] = {
    {ID_ZIZUZA_CAMERA_TAG,
     {{1439, 'i', 0},    {1412, 'f', 0},        {1457, 'f', 2.8},   {1459, 'f', 1},     {1458, 'f', 1},     {1444, 'f', 1},
      {1443, 'f', 0},    {1445, 'b', 0},        {1450, 'v', 0, 0, 0}, {1419, 'b', 1},   {1418, 'f', 0},     {1420, 'f', 0},
      {1440, 'i', 0},    {1441, 'f', 360},      {1442, 'f', 180},   {1530, 'i', 0},     {1414, 'f', 0.065}, {1529, 'i', 0},
      {1415, 'v', 1, 0, 0.812}, {1416, 'v', 0, 1, 0.188}, {1455, 'f', 0.3}, {1456, 'f', 90}, {1448, 'b', 0}, {1449, 'f', 0},
      {1451, 'i', 1},    {1452, 'f', 0},        {1453, 'i', 25},    {1423, 'b', 0},     {1424, 'f', 1},     {1427, 'f', 1},
      {1454, 'f', 0},    {1429, 'f', 0.3},      {1428, 'i', 5099},  {1430, 'f', 1},     {1431, 'f', 1},     {1432, 'b', 0},
      {1433, 'i', 1},    {1434, 'b', 1},        {1435, 'f', 0},     {1436, 'v', 1, 1, 1}, {1520, 'b', 0},   {1521, 'f', 1},
      {1522, 'f', 0.1},  {1523, 'i', 3},        {1524, 'f', 15},    {1525, 'f', 0.001}, {1526, 'f', 0},     {1527, 'f', 2},
      {1413, 'b', 0},    {1468, 'b', 0},        {1410, 'b', 1},     {1411, 'f', 45},    {1422, 'b', 0},     {1460, 'i', 1},
      {1461, 'i', 1},    {1462, 'b', 0},        {1463, 'i', 4},     {1464, 'f', 0.5},   {1465, 'b', 0},     {1466, 'v', 0, 0, 0},
      {1467, 'b', 1}},
     {1528, 1425, 1426, 3225}},
    {ID_ZIZUZA_LIGHT_TAG,
     {{1150, 'l'}, {1151, 'f', 100}, {1152, 'f', 6500}, {1157, 'f', 100}, {1158, 'f', 1}, {1153, 'b', 1}, {1161, 'b', 1},
      {1160, 'b', 0}, {1159, 'i', 0}, {1166, 'b', 1}, {1165, 'i', 1}, {1162, 'f', 1}, {1163, 'b', 1}, {1164, 'b', 1}},
     {1154, 1155, 1156}},
    {ID_ZIZUZA_OBJECT_TAG,
     {{1280, 'b', 1}, {1283, 'b', 1}, {1284, 'b', 1}, {1287, 'b', 0}, {1303, 'b', 0}, {1304, 'b', 0}, {1305, 'f', 1},
      {1306, 'f', 1}, {1307, 'i', 0}, {1285, 'i', 1}, {1281, 'i', 1}, {1282, 'f', 1}, {1301, 'f', 1}, {1288, 'i', 1},
      {1310, 'i', 1}, {1289, 'i', 0}, {1300, 'f', 4}, {1299, 'f', 20}, {1308, 'b', 0}, {1309, 'f', 0}, {1311, 'i', 0},
      {1312, 'i', 1}},
     {1294, 1291, 1292, 1295, 1302}},
    {ID_ZIZUZA_ENVIRONMENT_TAG,
     {{1150, 'l'}, {1151, 'f', 1}, {1154, 'f', 0}, {1155, 'f', 0}, {1152, 'v', 0, 0, 0}, {1153, 'b', 1}},
     {1157, 1158}},
    {ID_ZIZUZA_DAYLIGHT_TAG,
     {{1230, 'f', 2.2}, {1231, 'f', 1}, {1232, 'f', 0}, {1233, 'b', 1}, {1236, 'f', 1}, {1241, 'f', 1},
      {1234, 'v', 0.05, 0.3, 1}, {1235, 'v', 0.6, 0.12, 0.02}},
     {1237, 1238, 1240}},
};

TEST_F(PluginTest, NewTagsHoldTheirStartValues)
{
    // The tag types must be registered before Alloc can create them.
    ASSERT_TRUE(registerTagsAndScatter());
    for (const TagStart& t : kTagStarts)
    {
        SCOPED_TRACE(t.type);
        BaseTag* tag = BaseTag::Alloc(t.type);
        ASSERT_NE(tag, nullptr);
        const BaseContainer* bc = tag->GetDataInstance();
        for (const StartValue& v : t.values)
        {
            // The entry must exist before its value counts, since a getter would return a default
            // for a missing id. The assertion also guards the pointer used below.
            const GeData* d = bc->GetDataPointer(v.id);
            ASSERT_NE(d, nullptr) << v.id;
            switch (v.kind)
            {
            case 'f': EXPECT_EQ(d->GetType(), DA_REAL) << v.id; EXPECT_DOUBLE_EQ(d->GetFloat(), v.x) << v.id; break;
            // Integers sit in a Float field of the table; small ones such as 5099 convert back
            // exactly.
            case 'i': EXPECT_EQ(d->GetType(), DA_LONG) << v.id; EXPECT_EQ(d->GetInt32(), Int32(v.x)) << v.id; break;
            // The default passed is the opposite of the expected value: for an expected on it is
            // false, so a fallback to the default can never match.
            case 'b': EXPECT_EQ(bc->GetBool(v.id, v.x == 0), v.x != 0) << v.id; break;
            case 'v': EXPECT_EQ(d->GetVector(), Vector64(v.x, v.y, v.z)) << v.id; break;
            default: EXPECT_EQ(bc->GetLink(v.id, nullptr), nullptr) << v.id; break;
            }
        }
        for (Int32 id : t.notSet)
            EXPECT_EQ(bc->GetDataPointer(id), nullptr) << id << " is not set";
        // The tag was never attached to an object, so the test frees it.
        BaseTag::Free(tag);
    }
}

} // namespace plugintest
