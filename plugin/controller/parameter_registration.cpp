// EffController::initialize: the unit and the 130 parameters, in the order in
// which the host enumerates them. Titles, defaults and list texts come from
// the engine's tables.

#include "eff_controller.h"

#include "ascii_text.h"
#include "controller_param_table.h"
#include "gen_parameter.h"
#include "note_values.h"
#include "param_ids.h"
#include "param_titles.h"

namespace MyCompanyName
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Morlune2;

namespace
{

// Each meter's value before the first meter block moves it.
constexpr float kMeterStart = 1e-15f;
// The host is told a default of 1.0, while the controller's own meter values start near 0.
constexpr ParamValue kMeterHostDefault = 1.0;
constexpr UnitID kUnit1Id = 1;

constexpr int32 kNoFlags = 0;
constexpr int32 kAutomate = ParameterInfo::kCanAutomate;
constexpr int32 kHidden = ParameterInfo::kIsHidden;
// Display-only parameters: the host may not set them and does not list them.
constexpr int32 kReadOnlyDisplay = ParameterInfo::kIsReadOnly | ParameterInfo::kIsHidden;

// ASCII widened to UTF-16, at most 127 characters.
struct WideText
{
    // Converts the text once, in the constructor, so chars can be passed straight to the
    // container.
    explicit WideText(const char8* text) { widenAscii(text, chars); }
    String128 chars{};
};

// Registration helpers over the controller's parameter container.
class Registrar
{
public:
    explicit Registrar(ParameterContainer& parameters) : parameters(parameters) {}

    // A step count of 0 makes the parameter continuous and 1 makes it a switch. There is no unit
    // text or short title, and the parameter goes in the root unit.
    void plain(int32 id, int32 stepCount, int32 flags, ParamValue hostDefault)
    {
        parameters.addParameter(WideText(paramTitle(id).c_str()).chars, nullptr, stepCount,
                                hostDefault, flags, id, kRootUnitId, nullptr);
    }

    // A 0..1 switch whose host default is the table's.
    void tableSwitch(int32 id, int32 flags)
    {
        plain(id, 1, flags, controllerParamTable.defaultNormalized(id));
    }

    // N comes from the array's own size, and each entry's text becomes one list item, in the
    // array's order.
    template <int32 N> void list(int32 id, int32 flags, const NoteValue (&entries)[N])
    {
        auto* parameter =
            new StringListParameter(WideText(paramTitle(id).c_str()).chars, id, nullptr, flags);
        for (const NoteValue& entry : entries)
            parameter->appendString(WideText(entry.text).chars);
        parameters.addParameter(parameter);
    }

    void unitShown(int32 id, int32 flags, const char8* format, float displayMultiplier = 1.f)
    {
        parameters.addParameter(
            new genParameter(flags, id, paramTitle(id).c_str(), format, displayMultiplier));
    }

    void unitShown(int32 id, int32 flags, genParameter::ToStringFunc toString)
    {
        parameters.addParameter(new genParameter(flags, id, paramTitle(id).c_str(), toString));
    }

    // Tap or place k = 0..15 at firstId + k.
    void family(int32 firstId, int32 stepCount, int32 flags, ParamValue hostDefault)
    {
        // Registers kNumTapPositions parameters with consecutive ids, all alike.
        for (int32 k = 0; k < kNumTapPositions; ++k)
            plain(firstId + k, stepCount, flags, hostDefault);
    }

private:
    ParameterContainer& parameters;
};

} // namespace

tresult PLUGIN_API EffController::initialize(FUnknown* context)
{
    // If the base class fails, its result is returned and nothing is registered.
    const tresult result = EditControllerEx1::initialize(context);
    if (result != kResultOk)
        return result;

    for (float& meter : meterValues)
        meter = kMeterStart;

    addUnit(new Unit(WideText("Unit1").chars, kUnit1Id, kRootUnitId, kNoProgramListId));

    Registrar add(parameters);
    add.tableSwitch(kABId, kNoFlags);
    // kIsBypass marks this switch as the one the host uses for bypass.
    add.tableSwitch(kBypassId, kAutomate | ParameterInfo::kIsBypass);
    add.tableSwitch(kEditTapsId, kNoFlags);
    add.tableSwitch(kDelaySyncId, kAutomate);
    add.tableSwitch(kPredelaySyncId, kAutomate);
    // The callback form prints "auto" at normalized 0 in place of a time.
    add.unitShown(kPredelayTimeId, kAutomate, predelayTimeToString);
    add.unitShown(kPredelayNumeratorId, kAutomate, predelayNumeratorToString);
    add.list(kPredelayDenominatorId, kAutomate, kDenominatorFactors);
    add.unitShown(kDelayTimeId, kAutomate, "%.0f ms");
    add.unitShown(kDelayNumeratorId, kAutomate, "%.0f");
    add.list(kDelayDenominatorId, kAutomate, kDenominatorFactors);
    add.unitShown(kNumberOfSkipsId, kAutomate, "%.0f");
    add.unitShown(kNumberOfTapsId, kAutomate, "%.0f");
    add.unitShown(kTapRangeId, kAutomate, "%.1f");
    // A plain value of 0.5 shows as "50.0", and a typed 50 goes back in as 0.5.
    add.unitShown(kDryWetId, kAutomate, "%.1f", 100.f);
    add.unitShown(kOutputGainId, kAutomate, "%.1f");

    // Sixteen continuous tap levels, followed by sixteen on/off switches for the taps.
    add.family(kTapLevelEditFirstId, 0, kAutomate, 0.);
    add.family(kTapActiveEditFirstId, 1, kAutomate, 0.);

    // The menus are not automated; each one follows its numerator's value from the newest meter
    // block.
    add.list(kPredelayNumeratorMenuId, kNoFlags, kPredelayNumeratorValues);
    add.list(kDelayNumeratorMenuId, kNoFlags, kNumeratorValues);

    // Hidden one-step switches that start at 0, used as actions.
    for (int32 id : {kRearrangeTapsId, kRearrangeTapTimingsId, kRearrangeTapLevelsId, kUndoId,
                     kRedoId, kPasteId})
        add.plain(id, 1, kHidden, 0.);

    // Read-outs of the maximum delay, written from each newest meter block.
    add.unitShown(kMaxDelayTimeId, kReadOnlyDisplay, "%.0f ms");
    add.unitShown(kMaxDelayBarsId, kReadOnlyDisplay, "%.2f bars");

    // The host lists both input pairs before the output pairs, which is not the order meter blocks
    // use when writing them.
    for (int32 id : {kInputLId, kInputRId, kInputSlowLId, kInputSlowRId, kOutputLId, kOutputRId,
                     kOutputSlowLId, kOutputSlowRId})
        add.plain(id, 0, kReadOnlyDisplay, kMeterHostDefault);

    // The easy tap view's positions, levels and skip flags, all rewritten from the newest meter
    // block.
    add.family(kTapEzFirstId, 0, kReadOnlyDisplay, 0.);
    add.family(kSkipsEzFirstId, 0, kReadOnlyDisplay, 0.);
    add.family(kTapLevelEzFirstId, 0, kReadOnlyDisplay, 0.);
    add.family(kSkipActiveEzFirstId, 1, kReadOnlyDisplay, 0.);

    // Polling starts only after registration has succeeded, so an early return above leaves it
    // stopped.
    meterBlockPolling.start();
    return kResultOk;
}

} // namespace MyCompanyName
