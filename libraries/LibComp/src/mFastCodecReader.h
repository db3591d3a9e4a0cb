#pragma once
// The decoding side of LibComp: hands out the bytes of a compressed stream through read and
// copyTo, decoding only a little ahead of its caller through the fixed window ring.
#include "LibComp/src/mFastCodecBase.h"
#include "LibComp/src/mPwcmTools.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace LibComp {

class mFastCodecReader final : public mFastCodecBase
{
public:
    static constexpr uint64_t kUnknownLength = UINT64_MAX;

    // The source must outlive the reader. Gives null for parameters no stream can have (see
    // mFastCodecBase::validParameters) and when the reader's memory cannot be had. With the raw
    // length known, reading stops there, a stream that does not decode to exactly that many bytes
    // is reported as damaged, and the reader's memory follows that length rather than the budget.
    static std::unique_ptr<mFastCodecReader> create(mCodecSource& source, int32_t windowBudget, bool rolz, bool pwcm,
                                                    uint64_t rawLength = kUnknownLength);
    ~mFastCodecReader() override;

    // Fills data with the next bytes; fewer than count only at the known raw length or once the
    // stream turned out damaged.
    size_t read(uint8_t* data, size_t count);
    size_t copyTo(mCodecSink& target, size_t count);

    // True once the stream held something no writer produces (a bucket, index or distance out of
    // range, a symbol past the raw length, or compressed bytes running out before it).
    bool damaged() const { return mDamaged; }

private:
    mFastCodecReader(mCodecSource& source, int32_t windowBudget, bool rolz, bool pwcm, uint64_t rawLength);

    using Cursor = mRangeDecoder::Cursor;
    // Positions recorded for each ROLZ context, in a circle of the table size once full. A
    // context's storage grows with the positions that arrive, so that a short stream does not pay
    // for the whole budget. One array for each field, indexed by the context, so that the record
    // loop addresses every field of a context from one register.
    struct RolzTables
    {
        std::array<uint32_t, 256> next{};  // slot of the next position; the table size once it wraps
        std::array<uint32_t, 256> limit{}; // slots allocated, at most the table size
        std::array<mFastCodecBuffer<uint32_t>, 256> positions;
        std::array<bool, 256> full{}; // every slot of the table size holds a position
    };

    template <typename Deliver>
    size_t deliver(size_t count, Deliver&& deliverPiece);
    void decodeAhead(uint64_t limit);
    bool finished() const { return mDamaged || mProduced == mRawLength; }
    void decodeSymbol(Cursor& cursor);
    int decodeKind(Cursor& cursor, uint32_t position);
    void decodeFilterSwitch();
    int decodeLength(Cursor& cursor, mFastCodecLengthModel& model, uint32_t position);
    uint64_t decodeSourceNumber(Cursor& cursor, int length);
    int decodeLiteral(Cursor& cursor, uint32_t ringIndex);
    int decodePlainLiteral(Cursor& cursor, uint32_t ringIndex);
    int decodeMatchedLiteral(Cursor& cursor, uint32_t ringIndex, int matchByte);
    int decodeResidual(int energy);
    uint64_t rolzDistance(int context, uint64_t number, uint32_t position) const;
    void prefetchRolzSlot(int context, uint64_t number) const;
    bool distanceValid(uint64_t distance) const;
    void copyMatch(uint32_t ringIndex, uint32_t distance, int length);
    void recordRolz(int context, uint32_t position);
    void recordRolzUpTo(uint32_t end);
    static int recordRolzPairs(RolzTables& tables, const uint8_t* at, uint32_t position, int k, int length);
    uint32_t makeRoom(int context);
    void startNextPass();
    uint32_t ringIndexOf(uint32_t position) const
    {
        return position >= mLapStart ? position - mLapStart : position + mBufferLength - mLapStart;
    }

    mRangeDecoder mDecoder;
    std::unique_ptr<mPwcmLiteralModel> mPwcmModel;
    RolzTables mRolzTables;
    // Literal contexts whose order-1 cells are zeroed: the tables come unset, so that a stream
    // pays only for the contexts it meets.
    std::array<bool, 256> mPlainContextReady{};
    std::array<bool, 256> mMatchedContextReady{};

    // Positions before this one are in the ROLZ tables; the rest, up to the decoding position, are
    // recorded when a match needs them and before decodeAhead returns, so that they never trail
    // the undelivered bytes.
    uint32_t mRolzRecorded = 0;
    uint32_t mDecodePosition = 0;
    uint32_t mReadPosition = 0;
    uint32_t mLapStart = 0;
    uint64_t mProduced = 0;
    uint64_t mRawLength;
    bool mDamaged = false;
};

} // namespace LibComp
