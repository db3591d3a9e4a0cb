#pragma once
// The animator of a placement's or scatter node's transforms: one 3x4 matrix per archive
// transform added, in the order added, for any scene time. Hidden objects get the zero matrix,
// so that the i-th matrix always belongs to the i-th object.

#include <mutex>
#include <vector>

#include "import/AlembicSampleConversion.h"
#include "import/abcreader/IXformSchema.h"
#include "import/abcreader/TypedProperties.h"
#include "nodes/AttributeAnimator.h"

// As the Alembic library reads archives: a transform counts as the constant identity unless its
// writer marked it "isNotConstantIdentity" (and it then really changes or moves something).
bool isConstantIdentityTransform(const AbcReader::IXformSchema& schema);

class AlembicTransformReader : public AttributeAnimator
{
public:
    // scale: metres per archive unit, applied to translations.
    explicit AlembicTransformReader(float scale);

    void addSchema(const AbcReader::IXformSchema& schema);
    // Appends one matrix per schema for the time.
    void evaluateMatrices(float time, std::vector<Zizuza::Matrix<float>>& matrices) const;
    size_t schemaCount() const;

    void apply(const float& time, AttributeValue& value) override;
    Zizuza::Vec2<float> timeSpan() const override;
    // Motion steps the interval needs: one per sample step, one more per 20 degrees of turn.
    int sampleCount(Zizuza::Vec2<float> interval) const override;
    // Not stored in scene files: the archive is read again on load.
    void dump(std::ostream&, unsigned, const std::string&) const override {}

private:
    void mergeRange(TimeRange other);
    Zizuza::Matrix<float> matrixAt(size_t index, float time) const;

    mutable std::recursive_mutex lock;
    float scale;
    std::vector<AbcReader::IXformSchema> schemas;
    std::vector<AbcReader::ICharProperty> visibilities;
    TimeRange range{0.0f, 0.0f};
};
