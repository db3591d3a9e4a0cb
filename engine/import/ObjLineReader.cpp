/*
 * Cuts a stream into logical lines by scanning a fixed block that refill() replaces once position
 * reaches validEnd. open() must come first: it measures the stream and leaves its first bytes in
 * the buffer, where readLine() goes on. A line may span blocks, so its text gathers in the
 * caller's vector.
 */
#include "import/ObjLineReader.h"

void ObjLineReader::open(std::istream& stream)
{
    input = &stream;
    position = 0;
    validEnd = 0;
    lastBreak = 0;
    streamSize = 0;
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    if (end > 0)
        streamSize = int64_t(end);
    // Seeking may have failed, and a failed stream would refuse the read; the size then stays 0.
    stream.clear();
    stream.seekg(0, std::ios::beg);
    stream.clear();
    stream.read(buffer, 3);
    validEnd = uint32_t(stream.gcount());
    // Emptying the buffer is what drops the mark; other first bytes stay as the start of the text.
    if (validEnd == 3 && static_cast<unsigned char>(buffer[0]) == 0xEF && static_cast<unsigned char>(buffer[1]) == 0xBB &&
        static_cast<unsigned char>(buffer[2]) == 0xBF)
        validEnd = 0;
}

bool ObjLineReader::refill()
{
    position = 0;
    validEnd = 0;
    if (input == nullptr || !input->good())
        return false;
    input->read(buffer, bufferSize);
    validEnd = uint32_t(input->gcount());
    return validEnd != 0;
}

int64_t ObjLineReader::consumed() const
{
    if (input == nullptr || !input->good())
        return streamSize;
    const std::streamoff at = input->tellg();
    // The stream stands past the whole block: at 16384 with 100 bytes scanned, this gives 100.
    return at < 0 ? streamSize : int64_t(at) - int64_t(validEnd - position);
}

bool ObjLineReader::readLine(std::vector<char>& line, uint32_t& lineCounter)
{
    line.clear();
    // Bytes of a physical line whose break has not been counted yet.
    bool uncounted = false;
    for (;;)
    {
        if (position == validEnd && !refill())
        {
            // The last line ends with the stream, break or not.
            if (uncounted)
                ++lineCounter;
            const bool any = !line.empty();
            line.push_back('\0');
            return any;
        }
        // Tested here and not at the break itself, since "\r\n" may be split between two blocks.
        if (lastBreak == '\r' && buffer[position] == '\n')
        {
            ++position;
            lastBreak = 0;
            continue;
        }
        lastBreak = 0;
        const uint32_t start = position;
        while (position < validEnd && buffer[position] != '\n' && buffer[position] != '\r')
            ++position;
        line.insert(line.end(), buffer + start, buffer + position);
        uncounted = uncounted || position != start;
        if (position == validEnd)
            continue;
        uncounted = false;
        // A line break.
        lastBreak = buffer[position++];
        ++lineCounter;
        if (!line.empty() && line.back() == '\\')
        {
            // Joined with the next physical line; the break stays between the parts.
            line.back() = ' ';
            line.push_back(lastBreak);
            continue;
        }
        line.push_back('\0');
        return true;
    }
}
