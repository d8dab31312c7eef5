#pragma once

#include "pluginterfaces/vst/ivstmessage.h"

namespace Steinberg
{
namespace Vst
{

// A "TextMessage" carries at most this many UTF-16 code units of "Text";
// longer texts are cut there.
constexpr int32 kTextMessageUnits = 256;
// Room for the text in UTF-8 and its terminator.
constexpr int32 kTextMessageBytes = 3 * kTextMessageUnits + 1;

// Reads the "Text" of a "TextMessage" into text as UTF-8. A host's string
// that fills the whole buffer is still terminated, and a lone surrogate
// becomes U+FFFD. False, with text untouched, for any other message and for
// a message without the text.
bool readTextMessage(IMessage& message, char8 (&text)[kTextMessageBytes]);

} // namespace Vst
} // namespace Steinberg
