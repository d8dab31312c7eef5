#include "text_message.h"

#include <cstring>

namespace Steinberg
{
namespace Vst
{

namespace
{

bool isHighSurrogate(uint32 unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(uint32 unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// units ends with 0; out has room for three bytes per unit and a 0.
void toUtf8(const TChar* units, char8* out)
{
    int32 length = 0;
    auto put = [&](uint32 byte) { out[length++] = static_cast<char8>(byte); };
    for (int32 i = 0; units[i] != 0; ++i)
    {
        uint32 code = units[i];
        if (isHighSurrogate(code) && isLowSurrogate(units[i + 1]))
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00u);
        else if (isHighSurrogate(code) || isLowSurrogate(code))
            code = 0xFFFD;

        if (code < 0x80)
        {
            put(code);
        }
        else if (code < 0x800)
        {
            put(0xC0 | (code >> 6));
            put(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            put(0xE0 | (code >> 12));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        }
        else
        {
            put(0xF0 | (code >> 18));
            put(0x80 | ((code >> 12) & 0x3F));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        }
    }
    out[length] = 0;
}

} // namespace

bool readTextMessage(IMessage& message, char8 (&text)[kTextMessageBytes])
{
    const FIDString id = message.getMessageID();
    IAttributeList* attributes = message.getAttributes();
    if (!id || !attributes || std::strcmp(id, "TextMessage") != 0)
        return false;
    // The list copies up to the size it is given, with or without the
    // string's terminator: the unit after them stays 0.
    TChar units[kTextMessageUnits + 1] = {};
    if (attributes->getString("Text", units, kTextMessageUnits * sizeof(TChar)) != kResultOk)
        return false;
    toUtf8(units, text);
    return true;
}

} // namespace Vst
} // namespace Steinberg
