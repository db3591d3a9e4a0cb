// The host's own custom data types.
#pragma once

#include <vector>

#include "BaseContainer.h"
#include "DescID.h"
#include "HostIds.h"

class BaseDocument;
class BaseList2D;

// An include/exclude list (1009290): links with a flag word each.
class InExcludeData : public CustomDataType
{
public:
    Int32 GetTypeId() const override { return CUSTOMDATATYPE_INEXCLUDE_LIST; }
    CustomDataType* Clone() const override { return new InExcludeData(*this); }
    bool Equals(const CustomDataType& o) const override;
    Bool Write(HyperFile* hf) const override;
    Bool Read(HyperFile* hf) override;
    void ForEachLink(const std::function<void(BaseLink&)>& visit) override;

    Int32 GetObjectCount() const { return Int32(entries_.size()); }
    // The entry resolved in doc; null when its node is gone or lies elsewhere.
    BaseList2D* ObjectFromIndex(const BaseDocument* doc, Int32 index) const;
    Bool InsertObject(BaseList2D* node, Int32 flags);
    Bool DeleteObject(Int32 index);
    Int32 GetFlags(Int32 index) const;

private:
    struct Entry
    {
        BaseLink link;
        Int32 flags = 0;
    };
    std::vector<Entry> entries_;
};

// Host length units (stand-in numbering): km, m, cm, mm, micrometre, nm, mile, yard, foot, inch.
enum DOCUMENT_UNIT : Int32 { DOCUMENT_UNIT_KM = 1, DOCUMENT_UNIT_M = 2, DOCUMENT_UNIT_CM = 3, DOCUMENT_UNIT_MM = 4, DOCUMENT_UNIT_UM = 5,
                             DOCUMENT_UNIT_NM = 6, DOCUMENT_UNIT_MILE = 7, DOCUMENT_UNIT_YARD = 8, DOCUMENT_UNIT_FOOT = 9, DOCUMENT_UNIT_INCH = 10 };

// A length scale (200000275): a number of a unit.
class UnitScaleData : public CustomDataType
{
public:
    Int32 GetTypeId() const override { return CUSTOMDATATYPE_UNITSCALE; }
    CustomDataType* Clone() const override { return new UnitScaleData(*this); }
    bool Equals(const CustomDataType& o) const override;
    Bool Write(HyperFile* hf) const override;
    Bool Read(HyperFile* hf) override;

    // False for an unknown unit or a scale that is not a positive finite number.
    Bool SetUnitScale(Float scale, DOCUMENT_UNIT unit);
    void GetUnitScale(Float& scale, DOCUMENT_UNIT& unit) const;
    // This length in metres.
    Float GetMetres() const;

private:
    Float scale_ = 1.0;
    DOCUMENT_UNIT unit_ = DOCUMENT_UNIT_CM;
};

// The factor from the first record's length to the second's; false for an unknown unit.
Bool CalculateTranslationScale(const UnitScaleData* from, const UnitScaleData* to, Float& result);

// Priority data (1009369): a few values by index (0 mode, 1 value, 2 camera dependent).
class PriorityData : public CustomDataType
{
public:
    Int32 GetTypeId() const override { return CUSTOMDATATYPE_PRIORITY; }
    CustomDataType* Clone() const override { return new PriorityData(*this); }
    bool Equals(const CustomDataType& o) const override { return values_ == static_cast<const PriorityData&>(o).values_; }
    Bool Write(HyperFile* hf) const override;
    Bool Read(HyperFile* hf) override;
    GeData GetPriorityValue(Int32 index) const { return values_.GetData(index); }
    Bool SetPriorityValue(Int32 index, const GeData& value)
    {
        values_.SetData(index, value);
        return true;
    }

private:
    BaseContainer values_;
};

// Gradient (1000481): knots of colour, brightness, position, bias and interpolation.
struct GradientKnot
{
    Vector64 col {1, 1, 1};
    Float brightness = 1.0;
    Float pos = 0.0;
    Float bias = 0.5;
    Int32 index = 0;
    Int32 interpolation = 0;
    bool operator==(const GradientKnot& o) const
    {
        return col == o.col && brightness == o.brightness && pos == o.pos && bias == o.bias && index == o.index && interpolation == o.interpolation;
    }
};

class Gradient : public CustomDataType
{
public:
    Int32 GetTypeId() const override { return CUSTOMDATATYPE_GRADIENT; }
    CustomDataType* Clone() const override { return new Gradient(*this); }
    bool Equals(const CustomDataType& o) const override { return knots_ == static_cast<const Gradient&>(o).knots_; }
    Bool Write(HyperFile* hf) const override;
    Bool Read(HyperFile* hf) override;
    Int32 GetKnotCount() const { return Int32(knots_.size()); }
    // A knot outside the list reads as the default knot.
    GradientKnot GetKnot(Int32 index) const;
    Int32 InsertKnot(const GradientKnot& knot);
    Bool SetKnot(Int32 index, const GradientKnot& knot);
    void FlushKnots() { knots_.clear(); }

private:
    std::vector<GradientKnot> knots_;
};

// The layers or folders selected in an image file (200000044), by name.
class LayerSet : public CustomDataType
{
public:
    Int32 GetTypeId() const override { return CUSTOMDATATYPE_LAYERSET; }
    CustomDataType* Clone() const override { return new LayerSet(*this); }
    bool Equals(const CustomDataType& o) const override;
    Bool Write(HyperFile* hf) const override;
    Bool Read(HyperFile* hf) override;
    Int32 GetMode() const { return mode_; }
    void SetMode(Int32 mode) { mode_ = mode; }
    Bool IsLayerEnabled(const String& name) const;
    void SelectLayer(const String& name, Bool on = true);
    // The first selected layer's name, empty when none is selected.
    String GetName() const { return names_.empty() ? String() : names_.front(); }
    Bool Content() const { return !names_.empty(); }

private:
    Int32 mode_ = 0;
    std::vector<String> names_;
};

// The value of a bitmap-button parameter (1001053): which node and parameter it belongs to.
class BitmapButtonStruct : public CustomDataType
{
public:
    BitmapButtonStruct() = default;
    BitmapButtonStruct(BaseList2D* op, const DescID& descId, Int32 dirty);
    Int32 GetTypeId() const override { return CUSTOMDATATYPE_BITMAPBUTTON; }
    CustomDataType* Clone() const override { return new BitmapButtonStruct(*this); }
    bool Equals(const CustomDataType& o) const override;
    Bool Write(HyperFile* hf) const override;
    Bool Read(HyperFile* hf) override;
    void ForEachLink(const std::function<void(BaseLink&)>& visit) override { visit(node); }

    BaseLink node;
    DescID id;
    Int32 dirty = 0;
};

// A material preview's settings (1011153); the host keeps them and draws no preview itself.
class MaterialPreviewData : public CustomDataType
{
public:
    Int32 GetTypeId() const override { return CUSTOMDATATYPE_MATPREVIEW; }
    CustomDataType* Clone() const override { return new MaterialPreviewData(*this); }
    bool Equals(const CustomDataType& o) const override { return settings == static_cast<const MaterialPreviewData&>(o).settings; }
    Bool Write(HyperFile* hf) const override;
    Bool Read(HyperFile* hf) override;
    BaseContainer settings;
};

// The host's default settings container of a custom data type, or of a static text (12), for
// descriptions; empty for any other type.
BaseContainer GetCustomDataTypeDefault(Int32 type);
// Registers the host's own types once; the registry calls it.
void RegisterHostCustomDataTypes();
