/*
 * Widens 8-bit text into a String128, zero-extending each byte, truncating at 127.
 */
#include "ascii_text.h"

namespace MyCompanyName
{

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int kMaxTextLength = 127; // String128 less its terminator
} // namespace

void widenAscii(const char8* text, String128 out)
{
    int i = 0;
    for (; i < kMaxTextLength && text[i] != 0; ++i)
        out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

} // namespace MyCompanyName
