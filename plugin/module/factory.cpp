// The module's class factory: one CPluginFactory, built on the first
// GetPluginFactory call and shared until the host releases it; the SDK clears
// gPluginFactory when it is destroyed, so the next call builds it anew.

#include "eff_class_ids.h"
#include "eff_controller.h"
#include "eff_processor.h"
#include "version.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/vsttypes.h"
#include "public.sdk/source/main/pluginfactory.h"

BEGIN_FACTORY_DEF(MORLUNE_VENDOR, MORLUNE_VENDOR_URL, MORLUNE_VENDOR_EMAIL)

DEF_CLASS2(INLINE_UID_FROM_FUID(Steinberg::Vst::EffProcessorUID), PClassInfo::kManyInstances,
           kVstAudioEffectClass, MORLUNE_PLUGIN_NAME, Vst::kDistributable, "Fx|Delay",
           MORLUNE_VERSION_STR, kVstVersionString, Steinberg::Vst::EffProcessor::createInstance)

DEF_CLASS2(INLINE_UID_FROM_FUID(Steinberg::Vst::EffControllerUID), PClassInfo::kManyInstances,
           kVstComponentControllerClass, MORLUNE_CONTROLLER_NAME, 0, "", MORLUNE_VERSION_STR,
           kVstVersionString, MyCompanyName::EffController::createInstance)

END_FACTORY
