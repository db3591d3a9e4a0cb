#pragma once
// The codec's byte channels over the base library's streams, for the package container.
#include "LibComp/src/mCodecStream.h"

class mStream;

namespace LibComp {

class mCodecStreamSink final : public mCodecSink
{
public:
    explicit mCodecStreamSink(mStream& target) : mTarget(target) {}
    void write(const uint8_t* data, size_t count) override;

private:
    mStream& mTarget;
};

class mCodecStreamSource final : public mCodecSource
{
public:
    explicit mCodecStreamSource(mStream& source) : mSource(source) {}
    size_t read(uint8_t* data, size_t count) override;

private:
    mStream& mSource;
};

} // namespace LibComp
