#pragma once

// Version and vendor strings of the module: the factory's records and the
// Windows version block read them.

#define MORLUNE_VERSION_MAJOR 2
#define MORLUNE_VERSION_MINOR 0
#define MORLUNE_VERSION_RELEASE 0
#define MORLUNE_VERSION_BUILD 0
#define MORLUNE_VERSION_STR "2.0.0.0"

#define MORLUNE_PLUGIN_NAME "Morlune 2"
#define MORLUNE_CONTROLLER_NAME "Morlune 2 Controller"
#define MORLUNE_FILE_NAME "Morlune_2.vst3"
#define MORLUNE_FILE_DESCRIPTION "Morlune 2 VST3"

#define MORLUNE_VENDOR "Quillmere"
#define MORLUNE_VENDOR_URL "https://www.quillmere.example"
#define MORLUNE_VENDOR_EMAIL "mailto:https://www.quillmere.example/contact"
#define MORLUNE_LEGAL_COPYRIGHT "Copyright 2024 Quillmere"
#define MORLUNE_LEGAL_TRADEMARKS "VST is a trademark of Steinberg Media Technologies GmbH"
