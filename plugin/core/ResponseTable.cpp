/*
 * Maps the positions of a combo box to the engine's response values through one fixed table.
 * initResponseValues builds the table, publishes its address in responseList and returns the names
 * for the combo box; getResponseGuiIndex goes the other way and searches the published table.
 * Until the first has run, the second finds nothing.
 */
#include "ResponseTable.h"

std::atomic<const myResponse*> responseList {nullptr};

namespace {

// 55 named entries and two empty ones that end the table.
constexpr Int32 kEntries = 57;

// The table is a local static, so its String members are constructed on the first call rather than
// at load, and the returned address stays valid until the program ends.
const myResponse* buildTable()
{
    // Indices 0-20 are 99-119, 21-42 are 201-222, 43-53 are 301-311, 54 is 400; the order is
    // the combo box's, not sorted by name.
    static const myResponse table[kEntries] = {
        {99, "Agfacolor_Futura_100CD"},   {100, "Agfacolor_Futura_200CD"},   {101, "Agfacolor_Futura_400CD"},
        {102, "Agfacolor_Futura_II_100CD"}, {103, "Agfacolor_Futura_II_200CD"}, {104, "Agfacolor_Futura_II_400CD"},
        {105, "Agfacolor_HDC_100_plusCD"}, {106, "Agfacolor_HDC_200_plusCD"}, {107, "Agfacolor_HDC_400_plusCD"},
        {108, "Agfacolor_Optima_II_100CD"}, {109, "Agfacolor_Optima_II_200CD"}, {110, "Agfacolor_ultra_050_CD"},
        {111, "Agfacolor_Vista_100CD"},    {112, "Agfacolor_Vista_200CD"},    {113, "Agfacolor_Vista_400CD"},
        {114, "Agfacolor_Vista_800CD"},    {115, "Agfachrome_CT_precisa_100CD"}, {116, "Agfachrome_CT_precisa_200CD"},
        {117, "Agfachrome_RSX2_050CD"},    {118, "Agfachrome_RSX2_100CD"},    {119, "Agfachrome_RSX2_200CD"},
        {201, "Advantix_100CD"},           {202, "Advantix_200CD"},           {203, "Advantix_400CD"},
        {204, "Gold_100CD"},               {205, "Gold_200CD"},               {206, "Max_Zoom_800CD"},
        {207, "Portra_100TCD"},            {208, "Portra_160NCCD"},           {209, "Portra_160VCCD"},
        {210, "Portra_800CD"},             {211, "Portra_400VCCD"},           {212, "Portra_400NCCD"},
        {213, "Ektachrome_100_plusCD"},    {214, "Ektachrome_320TCD"},        {215, "Ektachrome_400XCD"},
        {216, "Ektachrome_64CD"},          {217, "Ektachrome_64TCD"},         {218, "Ektachrome_E100SCD"},
        {219, "Ektachrome_100CD"},         {220, "Kodachrome_200CD"},         {221, "Kodachrome_25"},
        {222, "Kodachrome_64CD"},
        {301, "F125CD"},                   {302, "F250CD"},                   {303, "F400CD"},
        {304, "FCICD"},                    {305, "DSCS315_1"},                {306, "DSCS315_2"},
        {307, "DSCS315_3"},                {308, "DSCS315_4"},                {309, "DSCS315_5"},
        {310, "DSCS315_6"},                {311, "FP2900Z"},
        {400, "Linear"},
        {0, ""},                           {0, ""},
    };
    return table;
}

} // namespace

GeDynamicArray<String> initResponseValues()
{
    static const myResponse* const table = buildTable();
    // Stored on each call, so a pointer that was reset to null is published again, with the same
    // address.
    responseList.store(table);
    GeDynamicArray<String> names;
    // The bound is tested before the entry is read; the loop normally ends at index 55, the first
    // empty name.
    for (Int32 i = 0; i < kEntries && table[i].name.Content(); ++i)
        names.Push(table[i].name);
    return names;
}

// The position is the place in the table, not a calculation on the value: 210 is found at 30, nine
// places after 201 at 21.
Int32 getResponseGuiIndex(Int32 responseId)
{
    // Loaded once, so that the null test and the search use the same pointer.
    const myResponse* table = responseList.load();
    if (table == nullptr)
        return -1;
    // Stopping at the empty name keeps the value 0 of the closing entries from being found, so 0
    // gives -1.
    for (Int32 i = 0; i < kEntries && table[i].name.Content(); ++i)
        if (table[i].responseId == responseId)
            return i;
    return -1;
}
