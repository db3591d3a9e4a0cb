#pragma once
// Reads the logical lines of OBJ and MTL text from a stream in blocks: any of "\n", "\r" and
// "\r\n" ends a line, a backslash at the end of a line joins the next one, and a UTF-8 byte-order
// mark at the start is dropped.

#include <cstdint>
#include <istream>
#include <vector>

class ObjLineReader
{
public:
    static constexpr uint32_t bufferSize = 16384;

    // Measures the stream and reads its first bytes; the stream must outlive the reader.
    void open(std::istream& stream);
    // The next logical line, NUL-terminated, into line (cleared first); lineCounter counts the
    // physical lines. False when nothing was left to read.
    bool readLine(std::vector<char>& line, uint32_t& lineCounter);
    // Bytes are left in the buffer or the stream may give more.
    bool hasMore() const { return position < validEnd || (input != nullptr && input->good()); }
    // Where the reading stands, for progress: the stream's position, or its size at the end.
    int64_t consumed() const;
    int64_t size() const { return streamSize; }

private:
    bool refill();

    std::istream* input = nullptr;
    char buffer[bufferSize];
    uint32_t position = 0;
    uint32_t validEnd = 0;
    // The break character that ended the previous line: a '\n' right after a '\r' belongs to it.
    char lastBreak = 0;
    int64_t streamSize = 0;
};
