#pragma once

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#endif
#include <cstdint>

namespace Morlune2
{

// Flush-to-zero and denormals-are-zero for the lifetime of the object, the
// caller's mode restored afterwards: no subnormal number enters or leaves the
// arithmetic in between, so no sample takes the processor's slow path.
class DenormalsOff
{
public:
#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
    DenormalsOff() : saved(_mm_getcsr())
    {
        _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero);
    }
    ~DenormalsOff()
    {
        _mm_setcsr(saved);
    }

private:
    static constexpr unsigned int kFlushToZero = 0x8000;
    static constexpr unsigned int kDenormalsAreZero = 0x0040;
    unsigned int saved;
#elif defined(__aarch64__)
    DenormalsOff()
    {
        asm volatile("mrs %0, fpcr" : "=r"(saved));
        asm volatile("msr fpcr, %0" : : "r"(saved | kFlushToZero));
    }
    ~DenormalsOff()
    {
        asm volatile("msr fpcr, %0" : : "r"(saved));
    }

private:
    static constexpr uint64_t kFlushToZero = uint64_t{1} << 24;
    uint64_t saved;
#endif
public:
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;
};

} // namespace Morlune2
