"""Checks the impulse response of a rendered file against expected echoes."""

SILENCE = 1e-3      # anything louder is an echo
SLACK_SAMPLES = 1   # host and plug-in may round a delay in ms differently


def check(channels, rate, impulse_s, expected, window_s):
    """expected: list of (offset in samples from the impulse, sample value).
    Within window_s after the impulse every channel must hold exactly these
    echoes (each within SLACK_SAMPLES of its place, value within 1 % or 0.002)
    and silence elsewhere. Returns (problems, report lines)."""
    start = int(round(impulse_s * rate))
    end = start + int(window_s * rate)
    problems, report = [], []
    for c, samples in enumerate(channels):
        if end > len(samples):
            problems.append("channel %d: file ends at %d, before %d" % (c, len(samples), end))
            continue
        claimed = set()
        for offset, value in expected:
            near = range(start + offset - SLACK_SAMPLES, start + offset + SLACK_SAMPLES + 1)
            at = max(near, key=lambda i: abs(samples[i]))
            got = samples[at]
            claimed.add(at)
            line = "ch%d %+7d (%8.2f ms) %+.4f, expected %+.4f at %+d" % (
                c, at - start, (at - start) * 1000.0 / rate, got, value, offset)
            report.append(line)
            if abs(got - value) > max(0.002, 0.01 * abs(value)):
                problems.append(line)
        for i in range(start, end):
            if i not in claimed and abs(samples[i]) >= SILENCE:
                problems.append("ch%d %+7d (%8.2f ms) %+.4f, expected silence" % (
                    c, i - start, (i - start) * 1000.0 / rate, samples[i]))
                break
    return problems, report
