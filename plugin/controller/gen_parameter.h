#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace MyCompanyName
{

// A parameter shown in its own unit: the text is the plain value of the
// controller's ParamTable entry, printed with a printf format (times a display
// multiplier) or by a to-string function that may print a word ("auto").
// Typed numbers are read back through the same table; words are not.
// The host still sees normalized values only: toPlain and toNormalized stay
// the SDK's identity.
class genParameter : public Steinberg::Vst::Parameter
{
public:
    // Size of the 8-bit buffer that a format or a to-string function fills.
    static constexpr int kTextBufferSize = 32;

    using ToStringFunc = void (*)(Steinberg::char8* out, Steinberg::int32 index, float normalized);
    using FromStringFunc = float (*)(float value, Steinberg::int32 index);

    // Format form: format holds exactly one floating-point conversion.
    genParameter(Steinberg::int32 flags, Steinberg::int32 id, const Steinberg::char8* title,
                 const Steinberg::char8* format, float displayMultiplier = 1.f);
    // Callback form: toString writes the text, typed numbers go through the table.
    genParameter(Steinberg::int32 flags, Steinberg::int32 id, const Steinberg::char8* title,
                 ToStringFunc toString);
    ~genParameter() override;

    void toString(Steinberg::Vst::ParamValue valueNormalized,
                  Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::Vst::TChar* string,
                    Steinberg::Vst::ParamValue& valueNormalized) const override;

private:
    void setUp(Steinberg::int32 flags, Steinberg::int32 id, const Steinberg::char8* title);

    Steinberg::int32 tableIndex = 0;
    float displayMultiplier = 1.f;
    const Steinberg::char8* format = nullptr;
    ToStringFunc toStringCallback = nullptr;
    FromStringFunc fromStringCallback = nullptr;
};

// To-string functions of the callback form: "auto" at normalized 0 (or a
// value that is not a number), otherwise the plain value.
void predelayTimeToString(Steinberg::char8* out, Steinberg::int32 index, float normalized);
void predelayNumeratorToString(Steinberg::char8* out, Steinberg::int32 index, float normalized);

} // namespace MyCompanyName
